// A load that fails changes nothing. In the programmer's own window on the
// simulated bench, a setup file, a project, an IEEE/SN list or a code file
// that cannot be read or holds nothing its reader can use, loaded every way
// the window and a script load it, leaves the setup, the code image and its
// names, the list and config.ini as they were. Only the pass mark is
// cleared; a script that loaded it ends there as on a script error, with
// the load's own message. And AUTO PROGRAM with a write image that has no
// byte inside the chip's flash fails before anything is erased.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/setup/setup_keys.h"
#include "programmer/files/code_file_read.h"
#include "programmer/edition/exit_status.h"
#include "programmer/serial/ieee_sn_list.h"
#include "programmer/files/project_file.h"
#include "programmer/script/script.h"
#include "programmer/tests/procedure_bench.h"
#include "sim/cc/chip.h"
#include "sim/ports/target_port.h"

namespace programmer {
namespace {

using testing::ProcedureBench;

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Everything a load may change.
struct State {
  std::vector<int32_t> keys;
  std::string deviceName, codeName, codeTitle, slaveName, scriptName, listName, usedListName;
  std::string mainImagePath, modelBytes, pending, codeField, listField;
  uint64_t ieeeStart = 0, ieeeIncrement = 0;
  std::array<std::string, 4> recent;
  std::vector<uint8_t> image;
  int32_t codeLoaded = 0;
  std::string configIniText;  // what the close would write to config.ini
};

// Each part of the state that differs.
void ExpectSame(const State& now, const State& before) {
  for (size_t i = 0; i < now.keys.size() && i < before.keys.size(); ++i) {
    EXPECT_EQ(now.keys[i], before.keys[i]) << "setup key row " << i;
  }
  EXPECT_EQ(now.deviceName, before.deviceName);
  EXPECT_EQ(now.codeName, before.codeName);
  EXPECT_EQ(now.codeTitle, before.codeTitle);
  EXPECT_EQ(now.slaveName, before.slaveName);
  EXPECT_EQ(now.scriptName, before.scriptName);
  EXPECT_EQ(now.listName, before.listName);
  EXPECT_EQ(now.usedListName, before.usedListName);
  EXPECT_EQ(now.mainImagePath, before.mainImagePath);
  EXPECT_EQ(now.modelBytes, before.modelBytes);
  EXPECT_EQ(now.pending, before.pending);
  EXPECT_EQ(now.codeField, before.codeField);
  EXPECT_EQ(now.listField, before.listField);
  EXPECT_EQ(now.ieeeStart, before.ieeeStart);
  EXPECT_EQ(now.ieeeIncrement, before.ieeeIncrement);
  EXPECT_EQ(now.recent, before.recent);
  EXPECT_TRUE(now.image == before.image) << "the code image changed";
  EXPECT_EQ(now.codeLoaded, before.codeLoaded);
  EXPECT_EQ(now.configIniText, before.configIniText);
}

enum class Kind { kSetup, kProject, kList, kCode };

struct Case {
  std::string name;
  Kind kind;
  std::string fault;  // Missing, Folder, NoReadBits, Empty, Garbled, NoRecord
  std::string way;
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

class FailedLoad : public ProcedureBench, public ::testing::WithParamInterface<Case> {
 protected:
  // The window with a setup of its own, a code file and an IEEE/SN list,
  // and a pass mark that a failed load must clear.
  void Start() {
    Bench("adapter serial=20041234 type=8 vtarget=3300\ntarget chip=CC2530F256\n", "CC2530F256");
    code_ = CodeFile("good.hex", 0.2, 11);
    Open(code_);
    std::ofstream(Path("good.txt"), std::ios::binary)
        << "#IEEE_LIST\r\n00124B0000000001\r\n00124B0000000002\r\n";
    g_setup.IEEEAddressOption = 6;
    g_setup.ResetPulseTime = 77;
    g_setup.XTAL_freq_kHz = 0x4000;
    ASSERT_GT(Dlg().OpenIeeeSnListFile(Path("good.txt")), 0);
    g_recentSetups = {Path("one.cfg"), "", "", ""};
    g_codeValid = 1;
    configIni_ = ReadWhole(Config_Ini_Path());
    ASSERT_FALSE(configIni_.empty());
  }

  static State Now() {
    State s;
    for (const SetupIntKeyRow* row = SetupIntKey; row->setting != nullptr; ++row) {
      s.keys.push_back(g_setup.*row->setting);
    }
    for (const SetupHexKeyRow* row = SetupHexKey; row->setting != nullptr; ++row) {
      s.keys.push_back(g_setup.*row->setting);
    }
    const DeviceRecord* record = Devtable_Record(g_setup.SelectedProcessorIndex);
    s.deviceName = record != nullptr ? record->name : "";
    s.codeName = g_app.codeFileName;
    s.codeTitle = g_app.codeFileTitle;
    s.slaveName = g_slaveCodeFileName;
    s.scriptName = g_app.scriptFileName;
    s.listName = g_ieeeSnDataFile;
    s.usedListName = g_ieeeSnFileName;
    s.mainImagePath = g_mainImagePath;
    s.modelBytes.assign(reinterpret_cast<const char*>(g_code.modelBytes), sizeof g_code.modelBytes);
    s.pending = Serial_Records().pending.text;
    s.ieeeStart = g_setup.Starting_IEEE_Address;
    s.ieeeIncrement = g_setup.Increment_IEEE_Address;
    s.recent = g_recentSetups;
    s.image.assign(g_code.image.data, g_code.image.data + kImageSize);
    s.image.insert(s.image.end(), g_code.image.defined, g_code.image.defined + kImageSize);
    s.codeLoaded = g_code.loaded;
    s.configIniText = Setup_File_Text(kSetupFlagsBase | kSetupConfigIni);
    return s;
  }

  State NowWithFields() {
    State s = Now();
    s.codeField = Dlg().Text(ids::kCodeFileName);
    s.listField = Dlg().Text(ids::kListFileName);
    return s;
  }

  // The file of `kind` that fails in the way `fault` says; its path.
  std::string FaultyFile(Kind kind, const std::string& fault) {
    const char* ext = kind == Kind::kSetup     ? ".cfg"
                      : kind == Kind::kProject ? ".QVCCprj"
                      : kind == Kind::kList    ? ".txt"
                                               : ".hex";
    const std::string path = Path("bad" + std::string(ext));
    if (fault == "Missing") return path;
    if (fault == "Folder") {
      std::filesystem::create_directories(path);
      return path;
    }
    std::string text;
    if (fault == "Garbled") {
      switch (kind) {
        case Kind::kSetup:
          // Key names without values, a decimal value for a hexadecimal
          // key, and noise: no line the loader takes.
          text = "\x01\x02 garbage\r\n=== MCU_name\r\nVccIndex\r\nXTAL_freq_kHz 14740\r\n";
          break;
        case Kind::kProject:
          text = "\x01\x02 garbage\r\nResetPulseTime 5\r\n";
          break;
        case Kind::kList:
          text = "\x01\x02 garbage\r\n00124B0000000009\r\n";  // no list keyword
          break;
        case Kind::kCode:
          text = ":10000000FFFFZZ\r\n";  // a record that is no record
          break;
      }
    } else if (fault == "NoRecord") {
      text = ":00000001FF\r\n";  // the end record alone
    } else if (fault == "NoReadBits") {
      text = kind == Kind::kCode ? ":0100000055AA\r\n" : "ResetPulseTime 5\r\n";
    }
    std::ofstream(path, std::ios::binary) << text;
    if (fault == "NoReadBits") ::chmod(path.c_str(), 0);
    return path;
  }

  // Makes `text` the window's script.
  void SetScript(const std::string& text) {
    const std::string path = Path("run.sf");
    std::ofstream(path, std::ios::binary) << text;
    g_app.scriptFileName = path;
    g_app.scriptFileTitle = "run.sf";
    g_app.scriptLoaded = 1;
    g_script.traceFolder = Path("");
    Script_Set_Trace_Viewer([](const std::string&) {});
  }
  // Runs it as the window's Script File button does, to its end.
  void RunScript() {
    ASSERT_TRUE(ui_.Click(Dlg(), CurrentEdition().scriptButtonId));
    ASSERT_TRUE(ui_.PumpUntil([] { return !Procedure_Busy(); }, 600000));
  }

  std::string code_;
  std::string configIni_;
};

const char* Command(Kind kind) {
  switch (kind) {
    case Kind::kSetup:
      return "LOADCFGFILE";
    case Kind::kCode:
      return "LOADCODEFILE";
    default:
      return "LOADSNFILE";
  }
}

TEST_P(FailedLoad, ChangesNothingButThePassMark) {
  const Case& c = GetParam();
  if (c.fault == "NoReadBits" && ::geteuid() == 0) {
    GTEST_SKIP() << "root reads a file without read permission";
  }
  Start();
  const std::string path = FaultyFile(c.kind, c.fault);
  if (c.way == "Script") {
    // The load's message ends the script; SAVEMSG after it never runs.
    SetScript("TRACEON\r\nMESSAGE\r\n\"after the load\"\r\n" + std::string(Command(c.kind)) + " " +
              path + "\r\nSAVEMSG " + Path("after.txt") + "\r\n");
  }
  if (c.way == "Recent") {
    g_recentSetups[1] = path;
    g_setupWorkingSlot = g_recentSetups[0];
    UpdateRecentSetups();  // the File menu shows it
  }
  const State before = NowWithFields();
  ::testing::internal::CaptureStderr();

  if (c.way == "Script") {
    RunScript();
  } else if (c.way == "Menu") {
    ui_.AnswerFileDialog(path);
    const int menu = c.kind == Kind::kSetup     ? ids::kMenuLoadSetup
                     : c.kind == Kind::kProject ? ids::kMenuOpenProject
                                                : ids::kMenuOpenCode;
    ASSERT_TRUE(ui_.Menu(Dlg(), menu));
  } else if (c.way == "Recent") {
    ASSERT_TRUE(ui_.Menu(Dlg(), ids::kMenuRecent[1]));
  } else if (c.way == "Button") {
    const int button = c.kind == Kind::kList ? ids::kListFileButton : ids::kOpenCodeFile;
    Dlg().Enable(button, true);  // the list's button is greyed without serialization
    ui_.AnswerFileDialog(path);
    ASSERT_TRUE(ui_.Click(Dlg(), button));
  } else if (c.way == "ListSwitch") {
    EXPECT_EQ(Dlg().OpenIeeeSnListFile(path), -1);  // as -nf takes it
  }
  ui_.Pump();
  const std::string err = ::testing::internal::GetCapturedStderr();

  ExpectSame(NowWithFields(), before);
  EXPECT_EQ(g_codeValid.load(), 0);
  EXPECT_EQ(ReadWhole(Config_Ini_Path()), configIni_);
  if (c.way == "Script") {
    EXPECT_EQ(Exit_Status(), kExitScriptError);
    EXPECT_FALSE(std::filesystem::exists(Path("after.txt")));
    // A code file that opens but does not read as code has the reader's
    // own words.
    const bool read = c.kind == Kind::kCode && c.fault != "Missing" && c.fault != "Folder";
    const std::string message =
        read ? "The Code File " + path.substr(0, 35) : "Open File or Read File Error " + path;
    const std::string trace = ReadWhole(Path(kTraceFileName));
    EXPECT_NE(trace.find("     !!! ERROR: " + message), std::string::npos) << trace;
    EXPECT_NE(err.find("run.sf:4: " + std::string(Command(c.kind)) + " " + path + ": " + message),
              std::string::npos)
        << err;
  }
}

std::vector<Case> Cases() {
  std::vector<Case> cases;
  const std::vector<std::pair<Kind, std::vector<std::string>>> kinds = {
      {Kind::kSetup, {"Menu", "Recent", "Script"}},
      {Kind::kProject, {"Menu"}},
      {Kind::kList, {"Button", "ListSwitch", "Script"}},
      {Kind::kCode, {"Menu", "Button", "Script"}},
  };
  const char* names[] = {"Setup", "Project", "List", "Code"};
  for (const auto& [kind, ways] : kinds) {
    std::vector<std::string> faults = {"Missing", "Folder", "NoReadBits", "Empty", "Garbled"};
    if (kind == Kind::kCode) faults.push_back("NoRecord");
    for (const std::string& way : ways) {
      for (const std::string& fault : faults) {
        cases.push_back(
            {std::string(names[static_cast<int>(kind)]) + way + fault, kind, fault, way});
      }
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryKindAndWay, FailedLoad, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return info.param.name;
                         });

// A code file placed wholly beyond a 32-kB chip's flash: AUTO PROGRAM fails
// before the erase, and the chip keeps what it held.
TEST_F(FailedLoad, AnImageWithNoByteInTheFlashFailsBeforeTheErase) {
  Bench("adapter serial=20041234 type=8 vtarget=3300\ntarget chip=CC2530F32\n", "CC2530F32");
  const std::string code = CodeFile("beyond.hex", 1.0, 5, 0x10000, 0x10400);
  Open(code);
  ASSERT_EQ(g_code.loaded, 1);
  g_setup.FlashEraseModeIndex = 1;  // all memory
  sim::cc::CcChip& chip = *bench_->adapter(0).Part<sim::TargetPort>().chip();
  for (int a = 0; a < 0x8000; ++a) chip.Flash().main[a] = static_cast<uint8_t>(a * 7);
  g_codeValid = 1;
  Press(ids::kAutoProgram);
  EXPECT_NE(LastReport().find("ERROR!! No byte of the code"), std::string::npos) << LastReport();
  EXPECT_EQ(LastReport().find("Erasing memory"), std::string::npos) << LastReport();
  for (int a = 0; a < 0x8000; ++a) {
    ASSERT_EQ(chip.Flash().main[a], static_cast<uint8_t>(a * 7)) << a;
  }
  EXPECT_EQ(g_codeValid.load(), 0);
  EXPECT_EQ(Last_Procedure_End(), ProcedureEnd::kFailed);
}

}  // namespace
}  // namespace programmer
