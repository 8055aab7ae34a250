// CCyqdUv2, the second IDE host's 8051 debugger plug-in: the one driver
// state of the process, the connect and close sequences, host output, and
// memory, registers and run control on the target through ccYQDhil.so.
//
// Threads: the host calls the entries from its own threads; a stop may
// arrive from a second thread while a go runs. Every library call is made
// under one mutex, held for that call only, and the stop request is an
// atomic flag that the run loop looks at.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "debuglib/client/hil_binding.h"
#include "debuglib/client/hw_breakpoints.h"
#include "platform/hosts/uv/uv_exports.h"
#include "platform/hosts/uv/uv_host.h"
#include "uvdriver/options.h"

namespace uvdrv {

// ---- supplied by the settings, dialog and history files -------------------
// (dialogs*, history*; the option text in options.h).
// DllUv3Cap types 1 and 110: the setup dialogs on the host record.
int SetupCapability(UvHostRecord* record);
int FlashSetupCapability(UvHostRecord* record);
// The dialog table (AG_Init 0x0307), the periodic update (0x0308), and the
// closing of every dialog of the table (at close).
UvDialogRow* DialogTable();
void PeriodicUpdate();
void CloseDialogs();
// The trace history's count goes back to 0 (connect, reset, stop, step, go).
void ResetHistory();

// Segment table rows.
inline constexpr int kSegmentRows = 520;
inline constexpr int kRowXdata = 256;
inline constexpr int kRowSfr = 512;
inline constexpr int kRowData = 513;  // DATA below 0x80 and all of IDATA

class Driver {
 public:
  static Driver& Get();

  // ---- entry bookkeeping ----
  bool Closing() const { return closing_.load(); }
  bool Running() const { return running_.load(); }
  // At the end of every entry that did not return early: when closing, the
  // close sequence again and the closed notification posted.
  void EndOfEntry();

  UvDriverSettings& Settings() { return settings_; }
  UvHostRecord* HostRecord() const { return hostRecord_; }
  void SetHostRecord(UvHostRecord* record) { hostRecord_ = record; }
  // The host's cell for the modeless dialog's window (AG_Init 0x0309).
  void** ModelessCell() const { return modelessCell_; }
  const UvHostWindow* Window() const { return window_; }
  uint32_t Message() const { return message_; }

  // ---- host output ----
  // The text to the host window (12, or 6 while downloading).
  void Output(const std::string& text);
  // "*** Error: <text>\n".
  void Error(const std::string& text);
  // Sends the host window the notification `value` with `data`.
  intptr_t Send(uintptr_t value, const void* data);
  void PostClosed();

  // ---- AG_Init ----
  int Init(uint32_t code, void* data);
  // The connect sequence: 1, or the failure code (6 .. 10).
  int Connect();
  // The close sequence; idempotent.
  void Close();
  // Loads the debug library beside this plug-in's file.
  bool LoadLibrary();

  // ---- memory (memory.cpp) ----
  int MemAcc(int32_t code, uint8_t* buffer, UvAddressCell* cell, uint32_t count);
  uint16_t* MemAtt(int32_t code, uint32_t attribute, UvRange* range);
  // The attribute word of a host address, allocating its row; nullptr when
  // the row has no buffers.
  uint16_t* AttributeWord(uint32_t address);
  void InvalidateCaches();
  // Every byte copy of every row, CODE included (after an erase).
  void ForgetCachedBytes();
  void FreeSegments();
  void MarkConnected();

  // ---- registers (registers.cpp) ----
  int AllReg(int32_t code, UvRegisters* registers);
  int RegAcc(int32_t code, uint32_t number, uint32_t* value);
  // Reads every register into the copy unless it is current or the target
  // runs.
  void ReadAllRegisters();
  const UvRegisters& Copy() const { return copy_; }
  const UvRegisterView& RegisterView();
  int ViewRead(int32_t number, char* text, int32_t* changed);
  int ViewWrite(int32_t number, uint32_t value);

  // ---- run control (run.cpp) ----
  int GoStep(int32_t code, uint32_t count, UvAddressCell* cell);
  UvBreakpoint* BreakFunc(int32_t code, UvAddressCell* cell, UvBreakpoint* record);
  uint32_t BpInfo(int32_t code, UvAddressCell* cell);
  // Status and PC, with the correction after a stop at a hardware
  // breakpoint; the PC as a code address. false when the read failed.
  bool ReadPc(uint32_t* pc);

  // ---- download (download.cpp) ----
  int FlashErase();
  int FlashProgram();

  // The library, under the driver mutex for the one call.
  template <class Fn>
  auto Lib(Fn fn) {
    std::lock_guard<std::mutex> lock(libraryMutex_);
    return fn(hil_);
  }
  hilclient::HilBinding& Binding() { return hil_; }
  hilclient::HwBreakpointTable& HwBreakpoints() { return hwBreakpoints_; }

  // Test view: the breakpoint table's state.
  int ArmedDepth() const { return armed_; }

 private:
  Driver();

  struct Segment {
    std::unique_ptr<uint8_t[]> data;
    std::unique_ptr<uint16_t[]> attributes;
  };
  // Row and offset of a host address; the row allocated on first use.
  Segment* Row(uint32_t address, bool allocate);
  static int RowIndex(uint32_t address);
  static uint32_t RowOffset(uint32_t address);
  bool CacheAllowed(uint32_t address) const;
  bool PastFlash(uint32_t address, uint32_t count) const;
  int ReadPiece(uint32_t address, uint8_t* buffer, uint32_t count);
  int WritePiece(uint32_t address, const uint8_t* buffer, uint32_t count);
  void MarkRange(uint32_t address, const uint8_t* data, uint32_t count, bool valid);
  void SetRowAttributes(int row, uint16_t value);

  int ReadSfr(int address, uint8_t* value);
  int WriteSfr(int address, uint8_t value);
  // Each write answers whether the target took it.
  bool WriteAllRegisters(const UvRegisters& registers);
  bool WriteRegister(uint32_t number, uint32_t value);
  int WriteViewItem(int32_t number, uint32_t value);
  // Drops the copies of DATA/IDATA bytes that a register write changes.
  void ForgetDataBytes(int address, int count);
  uint32_t ViewValue(int32_t number) const;

  // Run control.
  struct Kinds {
    int execution = 0;
    int conditional = 0;
  };
  Kinds CountKinds() const;
  bool Arm(bool arm, std::optional<uint32_t> runTo);
  int SetHw(uint32_t codeAddress, bool set);
  const UvBreakpoint* BreakpointAt(uint32_t pc, bool anyKind) const;
  bool RunEnds(uint32_t pc);
  bool StepOnce();
  void GoLoop(std::optional<uint32_t> runTo);
  bool WaitForHalt();
  uint32_t CodeAddressOfCpuPc(int pc);
  // The CPU address of a code address: its bank window above 0x7FFF.
  static uint32_t CpuAddressOf(uint32_t codeAddress);
  void AfterRun();

  hilclient::HilBinding hil_;
  hilclient::HwBreakpointTable hwBreakpoints_;
  std::mutex libraryMutex_;
  UvDriverSettings settings_;

  // Host handles.
  UvHostRecord* hostRecord_ = nullptr;
  const UvHostWindow* window_ = nullptr;
  uint32_t message_ = 0;
  UvHostCallback callback_ = nullptr;
  void** modelessCell_ = nullptr;
  UvBreakpoint** breakpoints_ = nullptr;
  uint32_t* pcCell_ = nullptr;

  std::atomic<bool> closing_{false};
  // Set for the whole of a go or step: memory and register entries answer
  // without access, and a stop halts the target.
  std::atomic<bool> running_{false};
  std::atomic<bool> stop_{false};
  bool flashMode_ = false;
  int features_ = 0;
  TargetDeviceInfo device_{};

  std::vector<Segment> rows_;  // kSegmentRows, made on first use

  UvRegisters copy_{};
  bool registersCurrent_ = false;
  std::array<uint32_t, 264> shown_{};
  std::array<bool, 264> everShown_{};

  bool resumed_ = false;
  int armed_ = 0;
  Kinds armedKinds_;
  uint32_t lastPc_ = 0xFF000000;
};

}  // namespace uvdrv
