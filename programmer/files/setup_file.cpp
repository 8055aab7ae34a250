#include "programmer/files/setup_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/setup/setup_keys.h"
#include "engine/setup/setup_line.h"
#include "engine/util/files.h"
#include "engine/util/text.h"
#include "platform/os/whole_file.h"
#include "platform/ui/backend.h"
#include "platform/ui/dialog.h"
#include "platform/ui/modal_door.h"
#include "platform/ui/types.h"
#include "programmer/edition/app_state.h"
#include "programmer/edition/edition.h"
#include "programmer/edition/load_failure.h"
#include "programmer/edition/message_box.h"
#include "programmer/edition/pending.h"
#include "programmer/edition/procedure.h"
#include "programmer/edition/report.h"
#include "programmer/edition/window_ids.h"
#include "programmer/files/code_file_read.h"
#include "programmer/files/file_view.h"
#include "programmer/files/preferences.h"
#include "programmer/files/project_file.h"
#include "programmer/serial/ieee_sn_list.h"
#include "programmer/serial/serial_number.h"
#include "programmer/show/run_flags.h"
#include "programmer/show/run_window.h"

namespace programmer {

std::array<std::string, 4> g_recentSetups;
std::string g_setupWorkingSlot;
std::string g_setupFileName;

std::string File_Title(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

namespace {

SetupScriptHooks g_scriptHooks;

bool ScriptInRun() {
  return g_scriptHooks.inRun != nullptr && g_scriptHooks.inRun();
}

void ScriptFileLoad() {
  if (g_scriptHooks.load != nullptr) g_scriptHooks.load();
}

constexpr char kSetupFilter[] = "Config format(*.cfg)|*.cfg||";

platform::ui::Dialog* Window() {
  return g_app.mainDialog != nullptr ? &g_app.mainDialog->Window() : nullptr;
}

SetupHost* Host() {
  return dynamic_cast<SetupHost*>(g_app.mainDialog);
}

void ErrorBox(const std::string& text) {
  if (g_app.noDisplay != 0 && Answers_Automatically()) {
    // A script answers the box itself; without a display nobody would
    // even see the error: it goes to the report and to the standard error.
    AppendReport(text + "\r\n");
    std::string line = text;
    for (char& c : line) {
      if (c == '\r' || c == '\n') c = ' ';
    }
    std::fprintf(stderr, "%s\n", line.c_str());
    return;
  }
  Message_Box_Auto(text, "Error", platform::ui::MB_OK | platform::ui::MB_ICONERROR);
}

void TrimRight(std::string& text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
}

// The code-file fields of the window show the name and its folder.
void ShowCodeFields() {
  Show_File_Field(job::FieldRole::kCodeFileName, g_app.codeFileTitle);
  Show_File_Field(
      job::FieldRole::kCodeFolder,
      g_app.codeFileName.substr(0, g_app.codeFileName.size() - g_app.codeFileTitle.size()));
}

int32_t LastDeviceIndex() {
  int32_t last = 0;
  while (Devtable_Record(last + 1) != nullptr) ++last;
  return last;
}

void SetScript(const std::string& path) {
  g_app.scriptFileName = path;
  g_app.scriptFileTitle = File_Title(path);
  Show_File_Field(job::FieldRole::kScriptFile, Script_Button_Caption(g_app.scriptFileTitle));
  g_app.scriptLoaded = 1;
}

}  // namespace

void Set_Setup_Script_Hooks(SetupScriptHooks hooks) {
  g_scriptHooks = hooks;
}

void Code_File_Set_Names(const std::string& path) {
  g_app.codeFileName = path;
  g_app.codeFileTitle = File_Title(path);
}

SetupLineResult Setup_Parse_Line(const std::string& file) {
  SetupLineResult result = Setup_Parse_Text_Line(g_lineBuffer);
  if (result.kind == SetupLineKind::kDevice) {
    if (CurrentEdition().readDeviceLine) result.value = Devtable_Find_By_Name(result.text.c_str());
  } else if (result.kind == SetupLineKind::kModelCode) {
    result.value = Setup_Model_From_Hex(result.text.c_str(), g_code.modelBytes);
  } else if (result.kind == SetupLineKind::kInt &&
             Setup_Key_Tables().intKeys[result.row].setting == &Setup::SelectedProcessorIndex &&
             g_setup.SelectedProcessorIndex > LastDeviceIndex()) {
    // The device list is the row's true range.
    g_setup.SelectedProcessorIndex = LastDeviceIndex();
    result.value = g_setup.SelectedProcessorIndex;
    result.clamped = true;
  }
  Setup_Note_Clamped(file, result);
  return result;
}

int32_t Setup_Write_Keys(const SetupLineSink& sink) {
  const DeviceRecord* record = Devtable_Record(g_setup.SelectedProcessorIndex);
  Setup_Write_Key_Lines(sink, record != nullptr ? record->name : "", g_code.modelBytes);
  return 1;
}

// ------------------------------------------------------------ recent list

std::string Recent_Setup_Menu_Text(int k, const std::string& name) {
  if (name.empty()) return {};
  char prefix[8];
  std::snprintf(prefix, sizeof prefix, "%1.1i. ", k);
  if (name.size() < 36) return prefix + name;
  return prefix + name.substr(0, 10) + " ... " + name.substr(name.size() - 20);
}

void UpdateRecentSetups() {
  std::array<std::string*, 5> slots = {&g_setupWorkingSlot, &g_recentSetups[0], &g_recentSetups[1],
                                       &g_recentSetups[2], &g_recentSetups[3]};
  for (std::string* s : slots) TrimRight(*s);
  for (size_t i = 0; i < 4; ++i) {
    for (size_t j = i + 1; j < slots.size(); ++j) {
      if (*slots[j] == *slots[i]) slots[j]->clear();
    }
  }
  for (int pass = 0; pass < 4; ++pass) {
    for (size_t i = 1; i < slots.size(); ++i) {
      if (slots[i - 1]->empty() && !slots[i]->empty()) std::swap(*slots[i - 1], *slots[i]);
    }
  }
  g_recentSetups[3] = g_recentSetups[2];
  g_recentSetups[2] = g_recentSetups[1];
  g_recentSetups[1] = g_recentSetups[0];
  g_recentSetups[0] = g_setupWorkingSlot;

  for (int k = 0; k < 4; ++k) {
    const std::string& name = g_recentSetups[k];
    Show_File_Menu_Item(
        Recent_Setup_Role(k),
        name.empty() ? std::to_string(k + 1) + "." : Recent_Setup_Menu_Text(k + 1, name),
        !name.empty());
  }
}

// ---------------------------------------------------------------- writing

std::string Setup_File_Text(int32_t flags, std::string* error) {
  // Every path goes on a line the reader takes back whole, or the setup is
  // not written at all: a shortened path would name another file.
  auto tooLong = [&](const std::string& what, const std::string& path) {
    if (path.size() <= kSetupPathMax) return false;
    if (error != nullptr) {
      *error = "The " + what + " path is too long for a setup file (" +
               std::to_string(path.size()) + " characters; at most " +
               std::to_string(kSetupPathMax) + ").\r\n\r\n" + path;
    }
    return true;
  };
  const bool codeLines = (flags & kSetupFlagsBase) != 0;
  if ((codeLines && (tooLong("code file", g_app.codeFileName) ||
                     tooLong("slave code file", g_slaveCodeFileName))) ||
      tooLong("script file", g_app.scriptFileName) ||
      tooLong("IEEE/SN list file", g_ieeeSnDataFile)) {
    return {};
  }

  const Edition& edition = CurrentEdition();
  if (edition.hooks != nullptr) edition.hooks->SetupBeforeWrite();
  std::string text;
  auto line = [&text](const std::string& l) { text += l + "\r\n"; };
  line(std::string(edition.setupHeader));
  line("");
  if ((flags & kSetupConfigIni) != 0) {
    for (int k = 0; k < 4; ++k) {
      // A name the reader could not take back is left out of the list.
      const std::string& name = g_recentSetups[k].size() <= kSetupPathMax ? g_recentSetups[k] : "";
      line("SetupFileX" + std::to_string(k + 1) + "\t\t" + name + "   ");
    }
  }
  if (codeLines) {
    // The file last named, whether or not the window's code-file field
    // shows it: a file that could not be read (a drive not mounted yet)
    // is tried again when the setup is loaded. Whole, never cut.
    line("CodeFileName\t\t" + g_app.codeFileName);
    if (edition.masterSlavePairs) line("SlaveCodeFileName\t\t" + g_slaveCodeFileName);
  }
  line("ScriptFileName  " + g_app.scriptFileName);
  Setup_Write_Keys(line);
  return text;
}

int32_t WriteSetupFile(const std::string& path, int32_t flags) {
  std::string error;
  const std::string text = Setup_File_Text(flags, &error);
  if (text.empty()) {
    ErrorBox("Setup File not written\r\n\r\n" + error);
    return 0;
  }
  if (!platform::os::ReplaceFileWhole(path, text, &error)) {
    ErrorBox("Create File Error\r\n\r\n" + path);
    return 0;
  }
  if ((flags & kSetupConfigIni) == 0) {
    g_setupWorkingSlot = path;
    UpdateRecentSetups();
  }
  return 1;
}

// ---------------------------------------------------------------- reading

namespace {

// A line with the value `value` that a key table takes (a decimal key, or
// a hexadecimal key with a "0x" value), or a text setting: the lines the
// loader stores. Nothing is stored here.
bool KnownSetupLine(const std::string& line, const std::string& value) {
  const SetupKeyTables tables = Setup_Key_Tables();
  for (const SetupIntKeyRow* row = tables.intKeys; row != nullptr && row->setting != nullptr;
       ++row) {
    if (Setup_Key_Matches(line, row->name)) return true;
  }
  const bool hexValue =
      value.size() >= 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X');
  for (const SetupHexKeyRow* row = tables.hexKeys; row != nullptr && row->setting != nullptr;
       ++row) {
    if (hexValue && Setup_Key_Matches(line, row->name)) return true;
  }
  for (const char* name : {"MCU_name", "IEEE_SN_FileName", "IEEE_SN_DataFile",
                           "Starting_IEEE_Address", "Increment_IEEE_Address", "ModelCode"}) {
    if (Setup_Key_Matches(line, name)) return true;
  }
  return false;
}

bool RecentLine(const std::string& line, int32_t flags) {
  return (flags & kSetupConfigIni) != 0 && Setup_Key_Matches(line, "SetupFileX") &&
         line.size() > 10 && line[10] >= '1' && line[10] <= '4';
}

// Whether the loader takes `line` (from its first token on) under `flags`.
bool UsableSetupLine(const std::string& line, int32_t flags) {
  const std::optional<std::string> value = Setup_Line_Rest(line.c_str());
  if (!value) return false;
  if (RecentLine(line, flags)) return true;
  if ((flags & kSetupFlagsBase) != 0 &&
      (Setup_Key_Matches(line, "CodeFileName") || Setup_Key_Matches(line, "SlaveCodeFileName"))) {
    return true;
  }
  return Setup_Key_Matches(line, "ScriptFileName") || KnownSetupLine(line, *value);
}

// The lines of a setup file that hold a token, each from its first token
// on. Nothing when the file cannot be read or no line is one the loader
// takes; `why` then says so.
std::optional<std::vector<std::string>> ReadSetupLines(const std::string& path, int32_t flags,
                                                       std::string& why) {
  const std::string cannotRead = "Open File or Read File Error\r\n\r\n" + path;
  std::FILE* file = File_Open_Read(path.c_str());
  if (file == nullptr) {
    why = cannotRead;
    return std::nullopt;
  }
  // The stream's buffer is the reading thread's own, kept for the next read.
  thread_local char buffer[4096];
  std::setvbuf(file, buffer, _IOFBF, sizeof buffer);
  std::vector<std::string> lines;
  bool usable = false;
  Line_Reader_Reset();
  while (Line_Read(0, file) != 0) {
    if (Line_Next_Token(-1) <= 0) continue;
    lines.emplace_back(g_lineBuffer);
    usable = usable || UsableSetupLine(lines.back(), flags);
  }
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    why = cannotRead;
    return std::nullopt;
  }
  if (!usable) {
    why = cannotRead +
          (lines.empty() ? "\r\n\r\nThe file is empty." : "\r\n\r\nThe file holds no setup line.");
    return std::nullopt;
  }
  return lines;
}

// Sorts one line into `read` by what it names; a line that names a file
// but holds no value is dropped.
void SortSetupLine(const std::string& line, int32_t flags, SetupFileLines& read) {
  const std::optional<std::string> rest = Setup_Line_Rest(line.c_str());
  std::optional<std::string>* name = nullptr;
  if (RecentLine(line, flags)) {
    name = &read.recent[static_cast<size_t>(line[10] - '1')];
  } else if ((flags & kSetupFlagsBase) != 0 && Setup_Key_Matches(line, "CodeFileName")) {
    name = &read.codeFile;
  } else if ((flags & kSetupFlagsBase) != 0 && Setup_Key_Matches(line, "SlaveCodeFileName")) {
    name = &read.slaveCodeFile;
  } else if (Setup_Key_Matches(line, "ScriptFileName")) {
    name = &read.scriptFile;
  } else {
    read.keyLines.push_back(line);
    return;
  }
  if (rest) *name = *rest;
}

}  // namespace

std::optional<SetupFileLines> Setup_File_Read(const std::string& path, int32_t flags,
                                              std::string& why) {
  std::optional<std::vector<std::string>> lines = ReadSetupLines(path, flags, why);
  if (!lines) return std::nullopt;
  SetupFileLines read;
  for (const std::string& line : *lines) SortSetupLine(line, flags, read);
  return read;
}

bool Config_Ini_Kept() {
  return g_app.configIniKept;
}

namespace {

// A file that could not be loaded: said, and kept as the failed load.
void LoadFailed(std::string why, int32_t flags) {
  if ((flags & kSetupConfigIni) != 0) {
    // Written back at the close, it would lose whatever the file holds.
    g_app.configIniKept = true;
    why += "\r\n\r\nThe program starts with the default setup and leaves the file as it is.";
  }
  ErrorBox(why);
  Load_Failed(why);
}

// What a file's lines named that the load goes on with.
struct NamesTaken {
  bool codeNamed = false;  // a code file line held a name
  std::string script;      // the script taken, empty for none
};

// Takes the lines of a file read: the recent setups, the code files' and
// the script's names, every key line.
NamesTaken TakeSetupLines(const SetupFileLines& read, const std::string& path) {
  NamesTaken taken;
  for (size_t k = 0; k < read.recent.size(); ++k) {
    if (read.recent[k]) g_recentSetups[k] = *read.recent[k];
  }
  if (read.codeFile) Code_File_Set_Names(*read.codeFile);
  if (read.slaveCodeFile) {
    g_slaveCodeFileName = *read.slaveCodeFile;
    g_slaveCodeFileTitle = File_Title(*read.slaveCodeFile);
  }
  // A running script keeps its name and its lines: the Script File
  // procedure's, and the one -rf runs while that procedure is idle.
  if (read.scriptFile && g_app.scriptRunning.load() == 0 && !ScriptInRun()) {
    SetScript(*read.scriptFile);
    taken.script = *read.scriptFile;
  }
  for (const std::string& text : read.keyLines) {
    std::strncpy(g_lineBuffer, text.c_str(), kLineMax);
    g_lineBuffer[kLineMax] = 0;
    g_lineLength = static_cast<int>(std::strlen(g_lineBuffer));
    Setup_Parse_Line(path);
  }
  taken.codeNamed = read.codeFile || read.slaveCodeFile;
  return taken;
}

// Brings the settings a file may leave out of range into it. A serial
// number format that its memory form cannot hold (read from a file) would
// be written wrong on every chip: serialization goes off, and the result
// says why; empty otherwise.
std::string SettleSettings(bool fileRead) {
  // The device index names a record of the table.
  g_setup.SelectedProcessorIndex = std::min(g_setup.SelectedProcessorIndex, LastDeviceIndex());
  Setup_Vcc_Agree(Setup_Key_Tables());
  for (int32_t* start : {&g_setup.EraseFlashStart1, &g_setup.EraseFlashStart2,
                         &g_setup.EraseFlashStart3, &g_setup.EraseFlashStart4}) {
    if (*start > kTopAddress || *start < 0) *start = 0;
  }
  for (int32_t* stop : {&g_setup.EraseFlashStop1, &g_setup.EraseFlashStop2,
                        &g_setup.EraseFlashStop3, &g_setup.EraseFlashStop4}) {
    if (*stop > kTopAddress || *stop < 0) *stop = kTopAddress;
  }
  std::string why;
  if (fileRead && g_setup.SerializationEnable == 1 &&
      Sn_Format_Check(g_setup.SNDispFormatIndex, g_setup.SNMemFormatIndex, &why) == 0) {
    g_setup.SerializationEnable = 0;
    return why + "\r\n\r\nSerialization has been disabled.";
  }
  return {};
}

// The window and the run state follow the applied setup.
void ShowAppliedSetup(SetupHost* host) {
  g_reportHistoryEnabled = g_setup.ReportHistory;
  Check_File_Control(FileControlRole::kPowerFromAdapter, g_setup.PowerFromPODEnable != 0);
  Enable_File_Control(FileControlRole::kPowerSwitch, true);
  Serial_Prepare_Next();
  Ieee_Sn_List_Read(g_ieeeSnDataFile);
  Show_File_Field(job::FieldRole::kListFileName, g_ieeeSnDataFile);
  if (CurrentEdition().hooks != nullptr) CurrentEdition().hooks->SetupAfterRead();
  if (host != nullptr) host->SetupApplied();
  g_setupWorkingSlot = g_recentSetups[0];
  UpdateRecentSetups();
}

// The code files a loaded setup names, read (flag 0x02), and the lock
// question: never at start-up or in a script run, where the setup is
// unlocked without one (the Lock/Unlock command decides).
void FinishFileLoad(SetupHost* host, int32_t flags, bool codeNamed) {
  if ((flags & kSetupAlsoCode) != 0 && codeNamed) {
    if (!g_app.codeFileName.empty()) {
      if (host != nullptr) {
        host->SetupReadCodeFile(CodeRead::kMain);
      } else {
        ReadCodeFile(CodeRead::kMain);
      }
    }
    if (!g_slaveCodeFileName.empty()) {
      if (host != nullptr) {
        host->SetupReadCodeFile(CodeRead::kSlave);
      } else {
        Read_Code_File_Path(CodeRead::kSlave, g_slaveCodeFileName);
      }
    }
  }
  if ((g_app.projectLockOptions & kLockAfterStartup) == 0 && (flags & kSetupConfigIni) == 0 &&
      host != nullptr) {
    host->SetupLockCommand();
  }
}

}  // namespace

int32_t LoadSetupFile(const std::string& path, int32_t flags, int32_t keepLock) {
  // A pass earned with the old setup says nothing about this one; a code
  // file read below marks its own result.
  g_codeValid = 0;

  // The file is read whole and judged before anything changes: a file that
  // cannot be read or holds no setup line leaves the setup as it was.
  std::optional<SetupFileLines> read;
  struct stat st {};
  // A config.ini that does not exist yet is a first start, not an error:
  // nothing is read, and the defaults are applied as they stand.
  const bool firstStart = (flags & (kSetupNoFile | kSetupConfigIni)) == kSetupConfigIni &&
                          stat(path.c_str(), &st) != 0 && errno == ENOENT;
  const bool fileRead = (flags & kSetupNoFile) == 0 && !firstStart;
  if (fileRead) {
    std::string why;
    read = Setup_File_Read(path, flags, why);
    if (!read) {
      LoadFailed(why, flags);
      return 0;
    }
    if ((flags & kSetupFreshStart) != 0) NewSetup(keepLock);
  }

  SetupHost* host = Host();
  Show_File_Field(job::FieldRole::kCodeFileName, "");
  Show_File_Field(job::FieldRole::kCodeFolder, "");
  if ((flags & kSetupNoFile) == 0) {
    g_app.codeFileName.clear();
    g_app.codeFileTitle.clear();
    g_slaveCodeFileName.clear();
    g_slaveCodeFileTitle.clear();
  }
  NamesTaken taken;
  if (fileRead) {
    g_setupWorkingSlot = path;
    UpdateRecentSetups();
    Code_Clear_Main_Image();
    taken = TakeSetupLines(*read, path);
  }
  const std::string warning = SettleSettings(fileRead);
  if (!warning.empty()) ErrorBox(warning + "\r\n\r\n" + path);
  ShowAppliedSetup(host);

  if (!taken.script.empty()) {
    g_app.scriptLoaded = 1;
    ScriptFileLoad();
    if (host != nullptr) host->SetupStateRefresh();
  }
  if ((flags & kSetupNoFile) != 0) {
    ShowCodeFields();
    if (keepLock == 0) g_app.setupUnlock = (g_app.projectLockOptions & 0x01) != 0 ? 0 : 255;
    if (host != nullptr) host->SetupStateRefresh();
  } else {
    FinishFileLoad(host, flags, taken.codeNamed);
  }
  if (host != nullptr) host->SetupShowOptions();
  return firstStart ? 0 : 1;
}

// ---------------------------------------------------------------- new setup

void NewSetup(int32_t keepLock) {
  if (keepLock == 0) {
    g_app.setupUnlock = 255;
    g_app.projectLockOptions = 0;
    Project_Forget_Loaded();
  } else {
    // Kept by a run (a script): the window stays busy.
    Procedure_Set_Busy(1);
  }
  g_code.loaded = 0;
  Report_Clear();
  g_setupFileName.clear();
  g_ieeeSnDataFile.clear();
  Code_Clear_Main_Image();
  std::memset(g_code.readBack, 0xFF, sizeof g_code.readBack);
  Code_Clear_Write_Image();
  // No device applied yet: flash from 0 in pages of 2048 bytes.
  g_flashStart = 0;
  g_pageSize = 2048;
  Code_Build_Page_Table();
  Code_Questions_Pending();

  // Every key setting to its default. The IEEE address series has no key
  // row: a new setup keeps it.
  const uint64_t ieeeStart = g_setup.Starting_IEEE_Address;
  const uint64_t ieeeIncrement = g_setup.Increment_IEEE_Address;
  Setup_Reset_Defaults();
  g_setup.Starting_IEEE_Address = ieeeStart;
  g_setup.Increment_IEEE_Address = ieeeIncrement;
  // After the defaults: a preference (ReportHistory) wins over the setup's
  // default.
  Preferences_Load();

  g_app.codeFileName.clear();
  g_app.codeFileTitle.clear();
  g_slaveCodeFileName.clear();
  g_slaveCodeFileTitle.clear();
  g_mainImagePath.clear();
  g_slaveImagePath.clear();
  g_ieeeSnFileName.clear();
  g_setup.g_ieeeSnFileNameGiven = 0;
  std::memset(g_code.modelBytes, 0, sizeof g_code.modelBytes);

  SetupHost* host = Host();
  if (host != nullptr) host->SetupControlsCleared();
  LoadSetupFile("", kSetupNoFile, keepLock);
  if (host != nullptr) host->SetupStateRefresh();
}

// ------------------------------------------------------------------- menu

namespace {

platform::ui::FileDialogRequest SetupFileRequest() {
  platform::ui::FileDialogRequest request;
  request.filter = kSetupFilter;
  request.start = g_setupWorkingSlot;
  return request;
}

}  // namespace

void Setup_Menu_New() {
  NewSetup(0);
}

void Setup_Menu_Load() {
  platform::ui::FileDialogRequest request = SetupFileRequest();
  request.title = "Load Setup";
  const std::optional<std::string> path = platform::ui::ModalDoor::FileDialog(request, Window());
  if (!path) return;
  LoadSetupFile(*path, kSetupFlagsBase | kSetupAlsoCode | kSetupFreshStart);
}

void Setup_Menu_Save() {
  if (g_setupFileName.empty()) {
    Setup_Menu_Save_As();
  } else {
    WriteSetupFile(g_setupFileName, kSetupFlagsBase);
  }
}

void Setup_Menu_Save_As() {
  platform::ui::FileDialogRequest request = SetupFileRequest();
  request.save = true;
  request.title = "Save Setup as..";
  request.defaultExtension = "cfg";
  const std::optional<std::string> path = platform::ui::ModalDoor::FileDialog(request, Window());
  if (!path) return;
  g_setupFileName = *path;
  WriteSetupFile(*path, kSetupFlagsBase);
}

void Setup_Menu_Recent(int k) {
  // A setup that loads becomes the first entry; one that fails leaves the
  // list as it was.
  const std::string chosen = g_recentSetups[static_cast<size_t>(k)];
  if (!chosen.empty()) LoadSetupFile(chosen, kSetupFlagsBase | kSetupAlsoCode);
}

void Setup_Menu_Command(CommandRole command) {
  switch (command) {
    case CommandRole::kNewSetup:
      Setup_Menu_New();
      return;
    case CommandRole::kLoadSetup:
      Setup_Menu_Load();
      return;
    case CommandRole::kSaveSetup:
      Setup_Menu_Save();
      return;
    case CommandRole::kSaveSetupAs:
      Setup_Menu_Save_As();
      return;
    case CommandRole::kRecent1:
    case CommandRole::kRecent2:
    case CommandRole::kRecent3:
    case CommandRole::kRecent4:
      Setup_Menu_Recent(static_cast<int>(command) - static_cast<int>(CommandRole::kRecent1));
      return;
    default:
      return;
  }
}

}  // namespace programmer
