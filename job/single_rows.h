// The one-target engine's rows of a run's access (job/access.h), which the
// single-target library and the single programmer both list in their
// tables; each edition adds its own firmware check, pins, entry and IEEE
// read. The one target is target 0, taking part while it is open (entered
// in this run).
#pragma once

#include <cstdint>

#include "job/access.h"

namespace job::single {

uint8_t Active();
void SetActive(uint8_t targets);
// The target entered (open) or not: what Active gives from now on.
void SetOpen(bool open);
// Debug entry and identification of the one target (states[0]: 0 not
// connected, 1 connected, 2 debug access blocked); 1 when it connected.
int32_t Enter(uint8_t states[6]);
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

// What an edition reaches its own way beside the engine's rows.
struct OwnRows {
  int32_t (*checkFirmware)();
  void (*initPort)();
  void (*releasePins)();
  int32_t (*enter)(uint8_t states[6]);
  int32_t (*ieeeRead)(uint64_t values[6]);
  // The lock bits' write, where the edition keeps the engine's error
  // number (null: the engine's row, 1 or 0).
  int32_t (*writeLock)(uint8_t* ok) = nullptr;
  // The IEEE write the family's own way, the engine's numbers kept (null:
  // the debug interface's write, numbered as the step numbers it).
  int32_t (*ieeeWrite)(const uint64_t values[6], bool combined) = nullptr;
  // The erase of the whole flash and the retained data's read and
  // restore, where the edition keeps the engine's error number (null: the
  // engine's rows, 1 or 0).
  int32_t (*massErase)(uint8_t* ok) = nullptr;
  int32_t (*retainRead)() = nullptr;
  int32_t (*retainRestore)(uint8_t* ok) = nullptr;
  // The targets taking part and enabled, where the edition reaches more than the one
  // target (null: the engine's, target 0).
  uint8_t (*active)() = nullptr;
  uint8_t (*enabled)() = nullptr;
};

// An edition's one-target access: the engine's rows with its own.
constexpr Access Table(const OwnRows& own) {
  return {1,
          own.active != nullptr ? own.active : Active,
          SetActive,
          own.checkFirmware,
          own.initPort,
          own.releasePins,
          own.enter,
          own.massErase != nullptr ? own.massErase : MassErase,
          ErasePage,
          BlankRange,
          WriteRange,
          VerifySums,
          VerifyPiece,
          ReadPiece,
          ReadBack,
          ReadCode,
          ReadLock,
          own.writeLock != nullptr ? own.writeLock : WriteLock,
          own.ieeeRead,
          own.ieeeWrite != nullptr ? own.ieeeWrite : IeeeWrite,
          own.retainRead != nullptr ? own.retainRead : RetainRead,
          own.retainRestore != nullptr ? own.retainRestore : RetainRestore,
          WriteFlash,
          BadClock,
          own.enabled != nullptr ? own.enabled : Enabled,
          ClearReadBack};
}

}  // namespace job::single
