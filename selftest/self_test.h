// The adapter self-test: the adapter scan, the device list, the two setup
// routines and the TEST sequence with its report, over the single-target
// selector's calls. Everything runs on the caller's thread (the dialog's
// GUI thread); the report is one growing text that the dialog shows after
// every append (ReportChanged).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "selector/include/yqd_sel_calls.h"

namespace selftest {

// The runtime's pseudo-random generator as the self-test draws from it: one
// state for the process, 1 at start, never seeded again. Each draw moves it
// on (state * 214013 + 2531011 mod 2^32) and gives bits 16 to 30 of it.
int32_t Random_Draw();
// A data byte: the low 8 bits of a draw.
uint8_t Random_Byte();
// The generator back at its start (state 1), as in a new process: for the
// tests, which run many self-tests in one process.
void Random_Restart();

// One record of the device list, as the library's device table gives it.
struct SelfTestDeviceRecord {
  char name[21] = {};  // 20 characters and a terminator
  int32_t deviceIndex = 0;
  int32_t flashStart = 0;
  int32_t flashEnd = 0;
  int32_t segmentSize = 0;
  int32_t mcuId = 0;
  int32_t breakpoints = 0;
  int32_t ramSize = 0;
};

// Positions of the "Target's Vcc" list.
inline constexpr int kSupplyExternal = 0;
inline constexpr int kSupplyDefault = 6;  // 3.2V
inline constexpr int kSupplyChoices = 9;

inline constexpr int kMaxAdapters = 64;
inline constexpr int kMaxDevices = 300;
// Serial numbers above this are adapters; the scan lists only those.
inline constexpr int32_t kSerialFloor = 20000000;
// Chip id of the rows whose last 16 flash bytes are the lock bits.
inline constexpr int32_t kLockBitsInFlashChipId = 0xA5;

class SelfTest {
 public:
  explicit SelfTest(const YqdSelCalls& calls);
  virtual ~SelfTest() = default;
  SelfTest(const SelfTest&) = delete;
  SelfTest& operator=(const SelfTest&) = delete;

  // ---- the program frame ----
  enum class ScanEnd { kNoInstance, kNoInitialization, kDone };
  // The adapter scan: report lines, probed serial numbers, device list and
  // the choice of adapter. The caller fills the "YQD SN:" list from
  // AdapterChoices() when it ends kDone.
  ScanEnd ScanAdapters();
  void GetMcuList();
  // The device-list position that dialog start selects, or -1 when the
  // list is too short; sets the device index to match.
  int ChooseDefaultDevice();
  std::vector<std::string> DeviceNames() const;
  // The entries of the "YQD SN:" list after a scan.
  std::vector<std::string> AdapterChoices() const;
  void ChooseDevice(int position);   // list 1001
  void ChooseAdapter(int position);  // list 1003
  void ApplyDefaultConfig();
  void ApplyTestSetup();

  // ---- the TEST sequence ----
  void RunSelfTest();
  void RunInterfaceTest(int interface);
  // The target supply switched off and on and measured (not for "External").
  void SupplyCheck();
  void DrawTestPattern();
  void BeginTestStep();
  void RecordTestResult(int32_t value);
  void ReportResponse(int32_t value);
  void DumpBytes(int32_t address, int32_t count, const uint8_t* bytes);
  // Compares read[first..last] with expected[first..last] and records the
  // result; the label carries address and address + last - first.
  void VerifyBytes(int32_t address, int32_t first, int32_t last, const uint8_t* read,
                   const uint8_t* expected);
  void Append(const std::string& text);

  // ---- state ----
  const std::string& Report() const { return report_; }
  void ClearReport();
  bool interfaceFlags[2] = {true, false};
  int interfaceUnderTest = 0;
  int32_t deviceIndex = 0;
  int supplyChoice = kSupplyDefault;
  int resetChoice = 0;
  int32_t selectedSerial = 0;
  int errorCount() const { return errors_; }
  int testNumber() const { return testNumber_; }
  const std::vector<SelfTestDeviceRecord>& Devices() const { return devices_; }
  const std::vector<int32_t>& Detected() const { return detected_; }
  // The pattern drawn last, by target address.
  const std::vector<uint8_t>& Pattern() const { return pattern_; }
  // Whether no pattern byte has been drawn in this process yet.
  static bool RandomUntouched();

  static const char* const kInterfaceNames[2];

 protected:
  // After each append: the dialog shows the whole report and its end.
  virtual void ReportChanged() {}
  // The name of the interface under test (control 1014); empty clears it.
  virtual void ShowInterface(const std::string& /*name*/) {}

 private:
  struct SelectedDevice {
    char name[21] = {};
    int32_t start = 0, end = -1, segment = 0, mcuId = 0, breakpoints = 0, ramSize = 0;
  };
  void ReadSelectedDevice();
  bool FlashValid() const;
  // Whether address .. address + count - 1 lies in the main flash.
  bool FitsFlash(int64_t address, int64_t count) const;
  int32_t PatternEnd() const;  // the last address DrawTestPattern fills
  bool LockBitsInFlash() const;
  int32_t XramBase() const;
  void TimeLine(const char* format);
  void Result(int32_t value);  // RecordTestResult and ReportResponse
  void SkippedResult();        // a step that does not fit: failed, no call
  // One read of `count` flash bytes at `address` into block_, compared
  // with expected_ (steps 12, 13 and the reads of 14).
  void ReadFlashBlock(int32_t address, int32_t count);
  void EndInterfaceRun();

  // The interface run's steps, in order, and the calls of those that say
  // what they did themselves (each gives 1, or 0 for a check that could
  // not run).
  struct InterfaceStep;
  static std::span<const InterfaceStep> InterfaceSteps();
  int32_t FillCodeBuffer();
  int32_t CodeBufferHoldsPattern();
  int32_t ShowExpectedFlash();
  int32_t CheckFlashRead();
  int32_t EraseSecondPage();
  int32_t ReadAroundSecondPage();
  int32_t WritePartsOfSecondPage();
  int32_t RewriteSecondPage();
  int32_t WriteReadRamByte(bool xram);
  int32_t ReadRamBlocks(bool xram);

  const YqdSelCalls& sel_;
  std::string report_;
  int errors_ = 0;
  int testNumber_ = 1;
  std::vector<int32_t> detected_;
  std::vector<SelfTestDeviceRecord> devices_;
  SelectedDevice device_;
  std::vector<uint8_t> pattern_;
  std::vector<uint8_t> readBack_;
  std::vector<uint8_t> expected_;
  std::vector<uint8_t> block_;
};

// Text by a printf format in the C locale, whatever the process's locale.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace selftest
