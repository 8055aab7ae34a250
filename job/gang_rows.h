// The gang engine's rows of a run's access (job/access.h), which the gang
// library and the gang programmer both list in their tables; each edition
// adds its own connect, pins and IEEE read. Targets are those whose lines
// are active.
#pragma once

#include <cstdint>

#include "gang/engine/gang_state.h"
#include "job/access.h"

namespace job::gang {

uint8_t Active();
void SetActive(uint8_t targets);
// The active targets whose byte in `row` is 1.
uint8_t RowOk(const uint8_t (&row)[kGangTargets]);
void Preset(uint8_t (&row)[kGangTargets], uint8_t value);
int32_t CheckFirmware();
int32_t MassErase(uint8_t* ok);
int32_t ErasePage(int32_t addr);
int32_t BlankRange(int32_t addr, int32_t len, uint8_t* blank);
int32_t WriteRange(int32_t addr, int32_t len, uint8_t* ok);
int32_t VerifySums(uint8_t* ok);
int32_t VerifyPiece(int32_t addr, int32_t len, uint8_t* ok);
int32_t ReadPiece(int32_t addr, int32_t len);
uint8_t ReadBack(int32_t t, int32_t addr);
int32_t ReadCode(int32_t addr, uint8_t* out, int32_t len);
int32_t ReadLock(uint8_t bytes[6]);
int32_t WriteLock(uint8_t* ok);
int32_t IeeeWrite(const uint64_t values[6], bool combined);
int32_t RetainRead();
int32_t RetainRestore(uint8_t* ok);
int32_t WriteFlash(int32_t addr, const uint8_t* data, int32_t len);
uint8_t BadClock();
uint8_t Enabled();
void ClearReadBack();

// What an edition reaches its own way beside the gang engine's rows.
struct OwnRows {
  uint8_t (*active)();
  void (*initPort)();
  void (*releasePins)();
  int32_t (*enter)(uint8_t states[6]);
  int32_t (*ieeeRead)(uint64_t values[6]);
};

// An edition's gang access: the engine's rows with its own.
constexpr Access Table(const OwnRows& own) {
  return {kGangTargets, own.active,   SetActive,  CheckFirmware, own.initPort, own.releasePins,
          own.enter,    MassErase,    ErasePage,  BlankRange,    WriteRange,   VerifySums,
          VerifyPiece,  ReadPiece,    ReadBack,   ReadCode,      ReadLock,     WriteLock,
          own.ieeeRead, IeeeWrite,    RetainRead, RetainRestore, WriteFlash,   BadClock,
          Enabled,      ClearReadBack};
}

}  // namespace job::gang
