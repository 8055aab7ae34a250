// The host harness: plays the second IDE host around the CCyqdUv2 plug-in.
// It loads the plug-in by path, hands over its window, callback, breakpoint
// list and PC cell in the host's order, keeps the download segments of a
// code file, and records what the plug-in tells the host (output texts,
// progress, commands, the register view, posted notifications).
//
// One harness drives one plug-in at a time: the host's callback is a plain
// function, which reaches the harness that installed it.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/hosts/uv/uv_exports.h"
#include "platform/hosts/uv/uv_host.h"

namespace uvharness {

struct Note {
  uintptr_t value;
  std::string text;  // the text of 12 and 6, else ""
  bool posted;
};

struct ProgressEvent {
  int operation;
  int position;
  std::string title;
};

class UvHost {
 public:
  UvHost();
  ~UvHost();
  UvHost(const UvHost&) = delete;
  UvHost& operator=(const UvHost&) = delete;

  // Loads the plug-in; false (and Error()) when it or an entry is missing.
  bool Load(const std::string& path);
  void Unload();
  const std::string& Error() const { return error_; }

  // EnumUv351 with `options` as the record's option text, the hand-overs,
  // then the connect (0x0100). Answers AG_Init's connect result.
  int Start(const std::string& options = "");
  // The hand-overs alone, in the host's order (the instance last).
  void HandOver();
  int Connect() { return Init(UV_INIT_CONNECT, nullptr); }
  int Close() { return Init(UV_INIT_CLOSE, nullptr); }

  // The download: the code file's bytes as segments of runs of defined
  // bytes, at most `pieceSize` each. false when the file cannot be read.
  bool LoadCodeFile(const std::string& path, uint32_t pieceSize = 0x400);
  // `total`: the download's total as the segments tell it (-1: their sum).
  void SetSegments(std::vector<std::pair<uint32_t, std::vector<uint8_t>>> segments,
                   int64_t total = -1);
  // 0x0313 then 0x0314 (the second only when the first answered 0).
  int Download();

  // Breakpoints of the host's list. Add accepts (5) and sets (1) through
  // AG_BreakFunc; answers the record, or nullptr when refused.
  UvBreakpoint* AddBreakpoint(uint32_t codeAddress, int kind = UV_BP_EXECUTION, int passCount = 1,
                              const char* command = nullptr, bool enabled = true);
  void RemoveBreakpoint(UvBreakpoint* bp);
  void ClearBreakpoints();

  // Entries.
  int Init(uint32_t code, void* data);
  int GoStep(int code, uint32_t count = 0, uint32_t address = 0);
  int Go() { return GoStep(UV_GO); }
  int Stop() { return GoStep(UV_GO_STOP); }
  int Step(uint32_t count = 1) { return GoStep(UV_GO_STEP, count); }
  int RunTo(uint32_t codeAddress) { return GoStep(UV_GO_TILL, 0, codeAddress); }
  // Memory: the result, `failed` the failing address cell.
  int Read(uint32_t address, uint8_t* buffer, uint32_t count, uint32_t* failed = nullptr);
  int Write(uint32_t address, const uint8_t* buffer, uint32_t count, uint32_t* failed = nullptr);
  int AllRegisters(UvRegisters* registers);
  int Register(uint32_t number, uint32_t* value);
  int SetRegister(uint32_t number, uint32_t value);
  uint32_t BpInfo(int code, uint32_t address);
  uint16_t* AttributeWord(uint32_t address);
  uint32_t History(int code, int index, int direction);
  int Serial(int code, uint32_t a, uint32_t b, uint32_t c);
  int Capability(int type) { return fn_.cap(type, &record_); }

  // What the host keeps and saw.
  uint32_t PcCell() const { return pcCell_; }
  UvHostRecord& Record() { return record_; }
  const UvRegisterView* RegisterView() const { return view_; }
  std::vector<Note> Notes() const;
  std::vector<std::string> Outputs() const;  // texts of 12 and 6
  std::string AllOutput() const;
  std::vector<ProgressEvent> Progress() const;
  std::vector<std::string> Commands() const;
  int PostedClosed() const;
  void ClearRecords();
  UvDialogRow* DialogTable() const { return dialogTable_; }
  UvUpdateFunction UpdateFunction() const { return update_; }
  void* ModelessCell() const { return modeless_; }

  struct Entries {
    UvFn_AG_Init init = nullptr;
    UvFn_AG_MemAcc memAcc = nullptr;
    UvFn_AG_RegAcc regAcc = nullptr;
    UvFn_AG_AllReg allReg = nullptr;
    UvFn_AG_MemAtt memAtt = nullptr;
    UvFn_AG_BpInfo bpInfo = nullptr;
    UvFn_AG_BreakFunc breakFunc = nullptr;
    UvFn_AG_GoStep goStep = nullptr;
    UvFn_AG_Serial serial = nullptr;
    UvFn_AG_HistFunc histFunc = nullptr;
    UvFn_EnumUv351 enumUv = nullptr;
    UvFn_DllUv3Cap cap = nullptr;
  };
  const Entries& Fn() const { return fn_; }

 private:
  static void* Callback(int32_t code, void* data);
  static intptr_t SendNote(void* context, uint32_t message, uintptr_t value, const void* data);
  static int PostNote(void* context, uint32_t message, uintptr_t value, const void* data);
  void* OnCallback(int32_t code, void* data);
  void Keep(uintptr_t value, const void* data, bool posted);

  void* handle_ = nullptr;
  std::string error_;
  Entries fn_;
  UvHostRecord record_{};
  UvHostWindow window_{};
  uint32_t message_ = 0x0400 + 77;
  UvHostCallback callback_ = nullptr;
  UvBreakpoint* head_ = nullptr;
  std::deque<UvBreakpoint> breakpoints_;
  uint32_t pcCell_ = 0;
  void* modeless_ = nullptr;
  UvDialogRow* dialogTable_ = nullptr;
  UvUpdateFunction update_ = nullptr;
  const UvRegisterView* view_ = nullptr;

  std::vector<UvDownloadSegment> segments_;
  std::vector<std::vector<uint8_t>> segmentData_;

  mutable std::mutex mutex_;  // the records: a stop thread may add to them
  std::vector<Note> notes_;
  std::vector<ProgressEvent> progress_;
  std::vector<std::string> commands_;
};

}  // namespace uvharness
