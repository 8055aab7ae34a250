/*
 * Loads the plug-in with dlopen, looks up its entries by name and calls them as the IDE would,
 * while the callback and window functions it hands over record what comes back. Load must succeed
 * before anything else, since the calls go straight through the resolved pointers; Start then
 * gives the options, hands over the host's cells and connects. Those cells are members of the
 * harness, so it has to stay in place while the plug-in uses them. A download is pulled by the
 * plug-in through the callback, one segment at a time, from the list SetSegments built. The
 * recorded notes, progress and commands sit behind one mutex because a run and its stop can come
 * from two threads.
 */
#include "uvdriver/harness/uv_host.h"

#include <dlfcn.h>

#include <cstring>

#include "engine/code/code_file.h"
#include "engine/code/code_image.h"

namespace uvharness {

namespace {

UvHost* g_host = nullptr;  // the harness whose callback is installed

// Adds each name it cannot find to one list, so a single load error tells all of them, such as
// "AG_Init, AG_GoStep".
template <class Fn>
bool Resolve(void* handle, const char* name, Fn* fn, std::string* missing) {
  *fn = reinterpret_cast<Fn>(dlsym(handle, name));
  if (*fn == nullptr) *missing += std::string(missing->empty() ? "" : ", ") + name;
  return *fn != nullptr;
}

}  // namespace

UvHost::UvHost() {
  // The window functions get this pointer back as their context; the callback has no such argument
  // and goes through g_host instead.
  window_.context = this;
  window_.send = &UvHost::SendNote;
  window_.post = &UvHost::PostNote;
  callback_ = &UvHost::Callback;
  g_host = this;
}

UvHost::~UvHost() {
  Unload();
  // A harness made later may have taken g_host over; its callback must keep working.
  if (g_host == this) g_host = nullptr;
}

bool UvHost::Load(const std::string& path) {
  // Closes an earlier plug-in first, as its handle would be lost when handle_ is overwritten.
  Unload();
  // RTLD_NOW makes an unresolved function fail the load here rather than in the middle of a run;
  // RTLD_LOCAL keeps the plug-in's symbols from serving libraries loaded later.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* e = dlerror();
    error_ = e != nullptr ? e : "cannot load " + path;
    return false;
  }
  std::string missing;
  Resolve(handle_, "AG_Init", &fn_.init, &missing);
  Resolve(handle_, "AG_MemAcc", &fn_.memAcc, &missing);
  Resolve(handle_, "AG_RegAcc", &fn_.regAcc, &missing);
  Resolve(handle_, "AG_AllReg", &fn_.allReg, &missing);
  Resolve(handle_, "AG_MemAtt", &fn_.memAtt, &missing);
  Resolve(handle_, "AG_BpInfo", &fn_.bpInfo, &missing);
  Resolve(handle_, "AG_BreakFunc", &fn_.breakFunc, &missing);
  Resolve(handle_, "AG_GoStep", &fn_.goStep, &missing);
  Resolve(handle_, "EnumUv351", &fn_.enumUv, &missing);
  Resolve(handle_, "DllUv3Cap", &fn_.cap, &missing);
  // The history and serial entries answer the host only; a plug-in
  // without them still debugs.
  fn_.serial = reinterpret_cast<UvFn_AG_Serial>(dlsym(handle_, "AG_Serial"));
  fn_.histFunc = reinterpret_cast<UvFn_AG_HistFunc>(dlsym(handle_, "AG_HistFunc"));
  // The library stays open after this failure; Unload, the next Load or the destructor closes it.
  if (!missing.empty()) {
    error_ = "the plug-in lacks " + missing;
    return false;
  }
  return true;
}

void UvHost::Unload() {
  if (handle_ != nullptr) dlclose(handle_);
  handle_ = nullptr;
  // The entry pointers lead into the closed library, so they go back to null with it.
  fn_ = Entries{};
}

void UvHost::HandOver() {
  // Makes this harness the callback's target again, in case another was constructed since.
  g_host = this;
  Init(UV_INIT_HOST_WINDOW, &window_);
  Init(UV_INIT_MESSAGE, &message_);
  Init(UV_INIT_CALLBACK, &callback_);
  // The address of the list head is handed over, not the head itself, so breakpoints added or
  // removed later are reached through the same cell.
  Init(UV_INIT_BREAKPOINTS, &head_);
  Init(UV_INIT_PC_CELL, &pcCell_);
  Init(UV_INIT_MODELESS_CELL, &modeless_);
  Init(UV_INIT_DIALOG_TABLE, &dialogTable_);
  Init(UV_INIT_UPDATE_FUNCTION, &update_);
  Init(UV_INIT_INSTANCE, handle_);
}

int UvHost::Start(const std::string& options) {
  // Text longer than the record's field is cut to fit and still ends in a zero byte.
  std::snprintf(record_.optionText, sizeof record_.optionText, "%s", options.c_str());
  // EnumUv351 parses the option text into the driver's settings, so it has to come before the
  // connect.
  fn_.enumUv(&record_, UV_ENUM_TYPE);
  HandOver();
  return Connect();
}

int UvHost::Init(uint32_t code, void* data) {
  return fn_.init(code, data);
}

bool UvHost::LoadCodeFile(const std::string& path, uint32_t pieceSize) {
  if (Code_Read_File(kImageMain, kCodeFileDetect, path.c_str(), path.c_str()) != 1) return false;
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> segments;
  for (int32_t a = 0; a < kImageSize;) {
    if (!g_code.image.defined[a]) {
      ++a;
      continue;
    }
    std::vector<uint8_t> bytes;
    const int32_t start = a;
    // A segment ends at a hole, at the end of the image or at pieceSize, which must be above 0 or
    // the loop would not advance. With 0x400, defined bytes 0x0000 to 0x04FF give one segment of
    // 0x400 bytes at 0 and one of 0x100 at 0x400.
    while (a < kImageSize && g_code.image.defined[a] && bytes.size() < pieceSize) {
      bytes.push_back(g_code.image.data[a++]);
    }
    segments.emplace_back(UV_ADDRESS(UV_SPACE_CODE, start), std::move(bytes));
  }
  SetSegments(std::move(segments));
  return true;
}

void UvHost::SetSegments(std::vector<std::pair<uint32_t, std::vector<uint8_t>>> segments,
                         int64_t given) {
  segmentData_.clear();
  segments_.clear();
  uint32_t total = 0;
  for (auto& s : segments) total += static_cast<uint32_t>(s.second.size());
  // A given total replaces the sum, 0 included; only a negative one keeps it.
  if (given >= 0) total = static_cast<uint32_t>(given);
  for (auto& s : segments) segmentData_.push_back(std::move(s.second));
  for (size_t i = 0; i < segments.size(); ++i) {
    // Size and pointer come from segmentData_, because the vectors in the argument were moved
    // from. The pointers hold until the next SetSegments.
    segments_.push_back(UvDownloadSegment{segments[i].first,
                                          static_cast<uint32_t>(segmentData_[i].size()),
                                          segmentData_[i].data(), total});
  }
  // The end of the list is an entry with no bytes and a null pointer that still carries the total,
  // so even an empty download has one entry to give.
  segments_.push_back(UvDownloadSegment{0, 0, nullptr, total});
}

int UvHost::Download() {
  const int erased = Init(UV_INIT_FLASH_ERASE, nullptr);
  if (erased != 0) return erased;
  return Init(UV_INIT_FLASH_PROGRAM, nullptr);
}

UvBreakpoint* UvHost::AddBreakpoint(uint32_t codeAddress, int kind, int passCount,
                                    const char* command, bool enabled) {
  UvBreakpoint bp{};
  bp.flags = static_cast<uint32_t>(kind) | (enabled ? UV_BP_ENABLED : 0u);
  bp.address = UV_ADDRESS(UV_SPACE_CODE, codeAddress);
  bp.passCount = passCount;
  bp.command = command;
  UvAddressCell cell{bp.address, 0};
  // The plug-in is asked with a local record, so a refusal leaves neither the deque nor the host's
  // list changed.
  if (fn_.breakFunc(UV_BREAK_ACCEPT, &cell, &bp) == nullptr) return nullptr;
  // A deque keeps its elements in place when it grows at the end, so the next links and the
  // records already given to callers stay valid. Removed records also stay in it until the harness
  // is destroyed.
  breakpoints_.push_back(bp);
  UvBreakpoint* record = &breakpoints_.back();
  // The host keeps its list in the order the breakpoints were made.
  UvBreakpoint** tail = &head_;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = record;
  // The record is already linked when the set is made, and the answer is not looked at: acceptance
  // alone decides what the caller gets.
  fn_.breakFunc(UV_BREAK_SET, &cell, record);
  return record;
}

void UvHost::RemoveBreakpoint(UvBreakpoint* bp) {
  // Walking the links rather than the records lets the head be removed like any other. A record
  // that is not in the list causes no call to the plug-in.
  for (UvBreakpoint** at = &head_; *at != nullptr; at = &(*at)->next) {
    if (*at != bp) continue;
    *at = bp->next;
    UvAddressCell cell{bp->address, 0};
    fn_.breakFunc(UV_BREAK_CLEAR, &cell, bp);
    bp->next = nullptr;
    return;
  }
}

void UvHost::ClearBreakpoints() {
  while (head_ != nullptr) RemoveBreakpoint(head_);
}

int UvHost::GoStep(int code, uint32_t count, uint32_t address) {
  UvAddressCell cell{address, 0};
  return fn_.goStep(code, count, &cell);
}

int UvHost::Read(uint32_t address, uint8_t* buffer, uint32_t count, uint32_t* failed) {
  UvAddressCell cell{address, 0};
  const int r = fn_.memAcc(UV_MEM_READ, buffer, &cell, count);
  // The cell starts with failed at 0, so the caller reads 0 when the plug-in does not write it, as
  // after close.
  if (failed != nullptr) *failed = cell.failed;
  return r;
}

int UvHost::Write(uint32_t address, const uint8_t* buffer, uint32_t count, uint32_t* failed) {
  UvAddressCell cell{address, 0};
  // AG_MemAcc has one buffer parameter for reads and writes, hence the cast.
  const int r = fn_.memAcc(UV_MEM_WRITE, const_cast<uint8_t*>(buffer), &cell, count);
  if (failed != nullptr) *failed = cell.failed;
  return r;
}

int UvHost::AllRegisters(UvRegisters* registers) {
  return fn_.allReg(UV_REG_READ, registers);
}

int UvHost::Register(uint32_t number, uint32_t* value) {
  return fn_.regAcc(UV_REG_READ, number, value);
}

int UvHost::SetRegister(uint32_t number, uint32_t value) {
  return fn_.regAcc(UV_REG_WRITE, number, &value);
}

uint32_t UvHost::BpInfo(int code, uint32_t address) {
  UvAddressCell cell{UV_ADDRESS(UV_SPACE_CODE, address), 0};
  return fn_.bpInfo(code, &cell);
}

uint16_t* UvHost::AttributeWord(uint32_t address) {
  UvRange range{address, address, 0};
  return fn_.memAtt(UV_ATT_WORD, 0, &range);
}

uint32_t UvHost::History(int code, int index, int direction) {
  return fn_.histFunc != nullptr ? fn_.histFunc(code, index, direction) : 0;
}

int UvHost::Serial(int code, uint32_t a, uint32_t b, uint32_t c) {
  return fn_.serial != nullptr ? fn_.serial(code, a, b, c) : 0;
}

void* UvHost::Callback(int32_t code, void* data) {
  return g_host != nullptr ? g_host->OnCallback(code, data) : nullptr;
}

void* UvHost::OnCallback(int32_t code, void* data) {
  switch (code) {
    case UV_CB_PROGRESS: {
      const auto* p = static_cast<const UvProgress*>(data);
      std::lock_guard<std::mutex> lock(mutex_);
      progress_.push_back({p->operation, p->position, p->title != nullptr ? p->title : ""});
      return nullptr;
    }
    case UV_CB_REGISTER_VIEW:
      // Keeps the plug-in's pointer, not a copy, so the view is good only as long as the plug-in
      // keeps it there.
      view_ = static_cast<const UvRegisterView*>(data);
      return nullptr;
    case UV_CB_COMMAND: {
      std::lock_guard<std::mutex> lock(mutex_);
      commands_.emplace_back(static_cast<const char*>(data));
      return nullptr;
    }
    case UV_CB_NEXT_SEGMENT: {
      if (segments_.empty()) return nullptr;
      if (data == nullptr) return &segments_.front();
      const auto* previous = static_cast<const UvDownloadSegment*>(data);
      // The position follows from the pointer, so it must be one handed out from the current list.
      // With two data segments and the end entry, passing the second gives index 2, the end entry;
      // passing that gives 3, which answers nullptr.
      const size_t next = static_cast<size_t>(previous - segments_.data()) + 1;
      return next < segments_.size() ? &segments_[next] : nullptr;
    }
    default:
      return nullptr;
  }
}

void UvHost::Keep(uintptr_t value, const void* data, bool posted) {
  std::string text;
  // Only these two notifications carry text; for others the data is not read and the note keeps
  // "".
  if ((value == UV_NOTE_OUTPUT || value == UV_NOTE_FLASH_OUTPUT) && data != nullptr) {
    text = static_cast<const char*>(data);
  }
  std::lock_guard<std::mutex> lock(mutex_);
  notes_.push_back({value, text, posted});
}

intptr_t UvHost::SendNote(void* context, uint32_t message, uintptr_t value, const void* data) {
  auto* host = static_cast<UvHost*>(context);
  // A message number other than the one handed over is answered 0 and not recorded.
  if (message != host->message_) return 0;
  host->Keep(value, data, false);
  return 1;
}

int UvHost::PostNote(void* context, uint32_t message, uintptr_t value, const void* data) {
  auto* host = static_cast<UvHost*>(context);
  if (message != host->message_) return 0;
  // A posted note is recorded at once like a sent one; the flag alone tells them apart.
  host->Keep(value, data, true);
  return 1;
}

std::vector<Note> UvHost::Notes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Returns a copy made under the lock, so the caller can go through it while another thread adds
  // notes.
  return notes_;
}

std::vector<std::string> UvHost::Outputs() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::string> texts;
  for (const Note& n : notes_) {
    if (n.value == UV_NOTE_OUTPUT || n.value == UV_NOTE_FLASH_OUTPUT) texts.push_back(n.text);
  }
  return texts;
}

std::string UvHost::AllOutput() const {
  std::string all;
  // The lock is left to Outputs, since taking this non-recursive mutex here as well would
  // deadlock.
  for (const std::string& t : Outputs()) all += t;
  return all;
}

std::vector<ProgressEvent> UvHost::Progress() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return progress_;
}

std::vector<std::string> UvHost::Commands() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return commands_;
}

int UvHost::PostedClosed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  int n = 0;
  // Each term is 0 or 1; a closed notification that was sent instead of posted adds 0.
  for (const Note& note : notes_) n += note.posted && note.value == UV_NOTE_CLOSED;
  return n;
}

// Breakpoints, segments and the register view are kept. Positions a caller counted in Outputs no
// longer hold afterwards.
void UvHost::ClearRecords() {
  std::lock_guard<std::mutex> lock(mutex_);
  notes_.clear();
  progress_.clear();
  commands_.clear();
}

}  // namespace uvharness
