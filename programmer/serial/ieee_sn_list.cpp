/*
 * Keeps two lists for serialization: the used list, a file recording the IEEE addresses and serial
 * numbers given to devices, and the pending list, values still to be given out. Loading a list
 * file parses it against the used entries, so these are loaded first. When a device is done,
 * DevicePassed appends its values to the used list, strikes them from the pending list and only
 * then moves to the next values. Used entries are cached in the report, pending ones in
 * Serial_Records. The free functions without logic of their own apply the SerialNumbering methods
 * to Current_Serial() and the target's address.
 */
#include "programmer/serial/ieee_sn_list.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/device/device_table.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/loops.h"
#include "engine/target/target_state.h"
#include "engine/util/files.h"
#include "engine/util/numbers.h"
#include "engine/util/text.h"
#include "platform/os/local_time.h"
#include "platform/os/whole_file.h"
#include "platform/ui/types.h"
#include "programmer/edition/app_state.h"
#include "programmer/edition/load_failure.h"
#include "programmer/edition/message_box.h"
#include "programmer/edition/pending.h"
#include "programmer/edition/report.h"
#include "programmer/edition/text_printf.h"
#include "programmer/serial/serial_number.h"
#include "programmer/show/result_sound.h"
#include "programmer/show/run_text.h"
#include "programmer/show/run_window.h"

namespace programmer {

// Built at the first call and shared by every caller afterwards; Ieee_Sn_State_Reset assigns a
// fresh value to it, so references stay valid but their contents change.
SerialRecords& Serial_Records() {
  static SerialRecords records;
  return records;
}

namespace {

// Every line of a file, read upper-cased; false when it cannot be opened.
bool ReadUpperLines(const std::string& path, std::vector<std::string>& lines) {
  std::FILE* file = File_Open_Read(path.c_str());
  if (file == nullptr) return false;
  lines = List_Read_Upper_Lines(file);
  std::fclose(file);
  return true;
}

// The pending list matters only if it supplies something: addresses under option 6, or serial
// numbers under display format 7 with serialization on. UsedListInUse is wider, and is true
// whenever this is.
bool ListInUse() {
  return g_setup.IEEEAddressOption == 6 ||
         (g_setup.SerializationEnable == 1 && g_setup.SNDispFormatIndex == 7);
}
bool UsedListInUse() {
  return g_setup.IEEEAddressOption == 5 || g_setup.IEEEAddressOption == 6 ||
         g_setup.SerializationEnable == 1;
}

std::string FormatToken() {
  return Printf("F%i", g_setup.SNDispFormatIndex);
}

// The clamp keeps a negative setting from turning into a huge length when PendingNextSn converts
// it to size_t.
int32_t CustomSize() {
  return std::clamp(g_setup.Custom_SN_size, 0, 256);
}

// Weekday (0 Sunday) of a date of the Gregorian calendar.
int Weekday(int year, int month, int day) {
  // January and February count as part of the year before, so the leap day of a year takes effect
  // only from March on.
  static const int kOffset[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (month < 3) year -= 1;
  return (year + year / 4 - year / 100 + year / 400 + kOffset[(month - 1) % 12] + day) % 7;
}

}  // namespace

// ---------------------------------------------------------------- tokens

// ---------------------------------------------------------------- used list

int32_t Used_List_Load(int32_t view) {
  if (!UsedListInUse()) return 0;
  // Five or more characters of cached entries count as loaded: the file is not read again, and
  // view then has no effect.
  if (Report_Used_Entries().size() >= 5) return 1;
  std::vector<std::string> lines;
  const bool read = ReadUpperLines(g_ieeeSnFileName, lines);
  std::string text = Used_List_Entries(lines, view);
  // Lines the file did not take stay known for the rest of the run.
  if (view == 0) {
    for (const std::string& line : Serial_Records().unsaved) text += line;
  }
  // The text is stored even if the file could not be read, so entries kept in unsaved still take
  // part in the duplicate checks. The return value tells the two cases apart.
  Report_Set_Used_Entries(text);
  return read ? 1 : 0;
}

std::vector<std::vector<std::string>> Used_List_Lines() {
  return Used_Entries_Lines(Report_Used_Entries());
}

bool Used_List_Has_Ieee(uint64_t address) {
  if (g_setup.IEEEAddressOption != 5 && g_setup.IEEEAddressOption != 6) return false;
  Used_List_Load(0);
  for (const std::vector<std::string>& tokens : Used_List_Lines()) {
    // Compares values rather than text, so the way the digits are written does not matter.
    if (Hex_To_U64(tokens[0].c_str()) == address) return true;
  }
  return false;
}

bool Used_List_Has_Sn(const std::string& text) {
  if (g_setup.SerializationEnable != 1) return false;
  Used_List_Load(0);
  const std::vector<std::string> given = List_Tokens(text);
  if (given.empty()) return false;
  const std::string sn = given[0].substr(0, 257);
  // Formats 6 and 7 hold free text and are compared without regard to case. The others are counts,
  // where 007 and 7 are the same number.
  const bool textCompare = g_setup.SNDispFormatIndex == 6 || g_setup.SNDispFormatIndex == 7;
  const std::string format = FormatToken();
  // Counts compare as unsigned 64-bit numbers from their leading digits.
  auto number = [](const std::string& s) { return std::strtoull(s.c_str(), nullptr, 10); };
  const unsigned long long wanted = number(sn);
  // strtoull gives 0 for text without digits, so without this test a word would match a recorded
  // serial number 0.
  const bool wantedIsNumber = !sn.empty() && std::isdigit(static_cast<unsigned char>(sn[0]));
  for (const std::vector<std::string>& tokens : Used_List_Lines()) {
    // The format is part of the identity: a number recorded under F1 does not block the same
    // number under F2.
    if (tokens.size() < 3 || strcasecmp(tokens[1].c_str(), format.c_str()) != 0) continue;
    if (textCompare) {
      if (strcasecmp(tokens[2].c_str(), sn.c_str()) == 0) return true;
    } else if (wantedIsNumber && std::isdigit(static_cast<unsigned char>(tokens[2][0])) &&
               number(tokens[2]) == wanted) {
      return true;
    }
  }
  return false;
}

// Unlisted codes give a dot, so the status field keeps its width of two characters.
char Used_List_Status_Char(int32_t status) {
  switch (status) {
    case 4:
      return 'u';
    case 2:
      return 'm';
    case 8:
      return 'o';
    case 10:
      return 'n';
    default:
      return '.';
  }
}

namespace {

// An address is recorded under options 5 and 6, and under option 0 only if the selected device has
// an IEEE field. Otherwise 16 zeros hold the place, because UsedListLine expects 16 digits at the
// start of a line.
std::string IeeeField(uint64_t ieee) {
  const DeviceRecord* device = Devtable_Record(g_setup.SelectedProcessorIndex);
  const bool deviceIeee = device != nullptr && device->ieeeSize != 0;
  if (g_setup.IEEEAddressOption == 5 || g_setup.IEEEAddressOption == 6 ||
      (g_setup.IEEEAddressOption == 0 && deviceIeee)) {
    return Hex64_To_Text(false, ieee);
  }
  return "0000000000000000";
}

// With serialization off the field is F_, which still begins with F and so passes the used-list
// test, but never equals the F and number that Used_List_Has_Sn looks for.
std::string SnField(const SerialNumbering& serial) {
  return g_setup.SerializationEnable == 1
             ? Printf("F%1.1i \t", g_setup.SNDispFormatIndex) + List_Quote(serial.text)
             : std::string("F_ \t00000000");
}

std::string StatusField(const SerialNumbering& serial) {
  return {Used_List_Status_Char(serial.ieeeStatus), Used_List_Status_Char(serial.snStatus)};
}

}  // namespace

// Builds one complete record: IEEE field, serial number field, two status characters, local time,
// quoted code file title and, with both model text and serialization on, the model text. Fields
// are parted by tabs, and the line ends in CR LF.
std::string SerialNumbering::UsedListLine(uint64_t ieee) const {
  static const char* const kDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const platform::os::LocalTime now = platform::os::LocalNow();
  // The month indexes kMonths and the weekday offsets, so it is forced into 1 to 12 first.
  const int nowMonth = std::clamp(now.month, 1, 12);
  std::string line = IeeeField(ieee) + " \t" + SnField(*this) + " \t" + StatusField(*this);
  line += Printf(" \t( %s, %s %02d,%d, %02d:%02d ) \t", kDays[Weekday(now.year, nowMonth, now.day)],
                 kMonths[nowMonth - 1], now.day, now.year, now.hour, now.minute);
  line += List_Quote(g_app.codeFileTitle);
  if (g_setup.ModelTextEnable == 1 && g_setup.SerializationEnable == 1)
    line += " \t" + Model_Text();
  return line + "\r\n";
}

std::string Used_List_Line() {
  return Current_Serial().UsedListLine(g_targetIeeeAddress);
}

namespace {

// A used-list line begins with the 16 hexadecimal digits of its IEEE field
// and the "F" field of its serial number.
bool UsedListLine(const std::vector<std::string>& tokens) {
  // Lines without tokens pass, so blank lines do not make a file count as foreign.
  if (tokens.empty()) return true;
  if (tokens.size() < 2 || tokens[0].size() != 16 || tokens[1].empty() ||
      (tokens[1][0] != 'F' && tokens[1][0] != 'f')) {
    return false;
  }
  return std::all_of(tokens[0].begin(), tokens[0].end(),
                     [](unsigned char c) { return std::isxdigit(c) != 0; });
}

// Whether the used list may be appended to: one named by a setup or a
// project may name any file, and only a missing file or one that reads as
// a used list is taken.
bool UsedListWritable(std::string* why) {
  // True here means there is nothing to object to, not that a file exists: UsedListAppend still
  // tests for an empty name before it writes.
  if (!UsedListInUse() || g_setup.g_ieeeSnFileNameGiven == 0 || g_ieeeSnFileName.empty())
    return true;
  // The zeroed structure matters: if stat fails for a reason other than a missing file, st_mode
  // stays 0, the regular-file test below fails, and the file is refused as unreadable.
  struct stat st {};
  if (stat(g_ieeeSnFileName.c_str(), &st) != 0 && errno == ENOENT) return true;
  std::vector<std::string> lines;
  if (!S_ISREG(st.st_mode) || !ReadUpperLines(g_ieeeSnFileName, lines)) {
    *why = "it cannot be read";
    return false;
  }
  // One foreign line is enough to refuse the whole file, and its number, counted from 1, goes into
  // the reason.
  for (size_t n = 0; n < lines.size(); ++n) {
    if (!UsedListLine(List_Tokens(lines[n]))) {
      *why = "line " + std::to_string(n + 1) + " is not a used-list line";
      return false;
    }
  }
  return true;
}

}  // namespace

// Gives 1 if recording may go ahead. Otherwise the exact reason goes to the standard error, while
// the message box names only the file, and the result is 0.
int32_t Used_List_Check() {
  std::string why;
  if (UsedListWritable(&why)) return 1;
  std::fprintf(stderr, "IEEE/SN record file %s not used: %s\n", g_ieeeSnFileName.c_str(),
               why.c_str());
  Ask("Open File or Read File Error\r\n\r\n" + g_ieeeSnFileName, "Error",
      platform::ui::MB_OK | platform::ui::MB_ICONERROR);
  Play_Run_Sound(kSoundFailed);
  return 0;
}

// Gives 1 if the record was written or no used list is in use, and 0 if it could not be written.
// In the second case the values still count as used for this run: they enter unsaved and the
// cached entries, and their pending line is struck.
int32_t SerialNumbering::UsedListAppend(uint64_t ieeeAddress) {
  if (!UsedListInUse()) return 1;
  std::string why;
  const bool writable = UsedListWritable(&why);
  const std::string line = UsedListLine(ieeeAddress);
  const std::string ieee = IeeeField(ieeeAddress);
  // The cached entry is the shorter form of the record, without time, file title and model text.
  const std::string entry = ieee + " \t" + SnField(*this) + " \t" + StatusField(*this) + "\r\n";
  bool written = false;
  if (writable && !g_ieeeSnFileName.empty()) {
    written = platform::os::AppendRecord(g_ieeeSnFileName, line);
  }
  if (!written) Serial_Records().unsaved.push_back(entry);
  std::string entries = Report_Used_Entries();
  if (entries.empty()) entries = " ";
  Report_Set_Used_Entries(entries + entry);
  // The pending line is struck before the recount below, so the count no longer includes this
  // device's values.
  Pending_List_Mark_Used(ieee, g_setup.SerializationEnable == 1 ? text : std::string());
  Serial_Records().pending.pending = Pending_List_Count();
  return written ? 1 : 0;
}

int32_t Used_List_Append() {
  return Current_Serial().UsedListAppend(g_targetIeeeAddress);
}

const std::vector<std::string>& Used_List_Unsaved() {
  return Serial_Records().unsaved;
}

// ---------------------------------------------------------------- list file

int32_t Ieee_Sn_List_Parse(const std::vector<std::string>& lines) {
  // Values are checked against the cached used entries, so Used_List_Load(0) has to run before
  // this, as Ieee_Sn_List_Read does.
  return Pending_List_Parse(lines, Report_Used_Entries(), Serial_Records().pending);
}

int32_t Ieee_Sn_List_Read(const std::string& file) {
  // Emptied before anything can fail: an unreadable file gives -1 and leaves no entries of the
  // former list behind.
  Serial_Records().pending = PendingList{};
  Used_List_Load(0);
  std::vector<std::string> lines;
  if (!ReadUpperLines(file, lines)) return -1;
  return Ieee_Sn_List_Parse(lines);
}

int32_t Ieee_Sn_List_Check(const std::string& file, std::string* why) {
  std::vector<std::string> lines;
  if (!ReadUpperLines(file, lines)) {
    if (why != nullptr) *why = "Open File or Read File Error\r\n\r\n" + file;
    return 0;
  }
  // The list's own lines may set the serial number's size and memory form:
  // a trial reading leaves them as they were.
  const int32_t snSize = g_setup.Custom_SN_size;
  const int32_t snMemory = g_setup.SNMemFormatIndex;
  Used_List_Load(0);
  // The trial is parsed into a local list, so the pending list in use survives a file that is
  // turned down.
  PendingList trial;
  const int32_t accepted = Pending_List_Parse(lines, Report_Used_Entries(), trial);
  g_setup.Custom_SN_size = snSize;
  g_setup.SNMemFormatIndex = snMemory;
  // One accepted entry is enough. With none, the message depends on whether entries were found but
  // rejected, or no entries were found at all.
  if (accepted > 0) return 1;
  if (why != nullptr) {
    *why = "Open File or Read File Error\r\n\r\n" + file +
           (trial.rejected > 0 ? "\r\n\r\nEvery IEEE address or serial number of the list is "
                                 "used already or of a wrong size."
                               : "\r\n\r\nThe file holds no IEEE address or serial number list.");
  }
  return 0;
}

// The interactive form of the check: a refusal is shown in a box and also handed to Load_Failed
// with the same text.
int32_t Ieee_Sn_List_Open_Check(const std::string& file) {
  std::string why;
  if (Ieee_Sn_List_Check(file, &why) == 1) return 1;
  Ask(why, "Error", platform::ui::MB_OK | platform::ui::MB_ICONERROR);
  Load_Failed(why);
  return 0;
}

int32_t Ieee_Sn_List_Load(const std::string& file) {
  // The old list is dropped even if the setup uses no list; the result is then 0 and the file is
  // not opened.
  Serial_Records().pending = PendingList{};
  if (!ListInUse()) return 0;
  return Ieee_Sn_List_Read(file);
}

std::vector<std::string> Pending_List_Lines() {
  return Pending_Text_Lines(Serial_Records().pending.text);
}

// Kind 2 lists hold addresses and kind 3 lists hold an address followed by a serial number. Other
// kinds give 0 and leave nextIeee alone. A used-up list gives 1 with nextIeee at 0.
int32_t SerialNumbering::PendingNextIeee() {
  const int32_t kind = Serial_Records().pending.kind;
  if (kind != 2 && kind != 3) return 0;
  nextIeee = 0;
  const std::vector<std::string> lines = Pending_List_Lines();
  if (!lines.empty()) {
    const std::vector<std::string> tokens = List_Tokens(lines.front());
    // Sixteen hexadecimal digits fill the 64 bits of an address; further characters are cut off.
    if (!tokens.empty()) nextIeee = Ieee_Addr_From_Text(false, tokens[0].substr(0, 16));
  }
  return 1;
}

int32_t Pending_List_Next_Ieee() {
  return Current_Serial().PendingNextIeee();
}

// Looks only at the first open line and does not consume it: the line stays until
// Pending_List_Mark_Used strikes it, so repeated calls see the same entry.
int32_t SerialNumbering::PendingNextSn() {
  const int32_t kind = Serial_Records().pending.kind;
  if (kind != 1 && kind != 3) return 0;
  readText.clear();
  const std::vector<std::string> lines = Pending_List_Lines();
  if (lines.empty()) return 1;
  const std::vector<std::string> tokens = List_Tokens(lines.front());
  // In a kind 1 list the serial number is the first token, in a kind 3 list the second, after the
  // address. A line too short for that gives 0.
  const size_t index = kind == 1 ? 0 : 1;
  if (tokens.size() <= index) return 0;
  listText = tokens[index].substr(0, static_cast<size_t>(CustomSize()));
  return 1;
}

int32_t Pending_List_Next_Sn() {
  return Current_Serial().PendingNextSn();
}

// Strikes at most one line per call, the first that matches. The result 1 means a list was
// searched, not that a match was found; 0 means the kind or the setup rules the search out.
int32_t Pending_List_Mark_Used(const std::string& ieee, const std::string& sn) {
  PendingList& p = Serial_Records().pending;
  if (p.kind < 1 || p.kind > 3 ||
      (g_setup.IEEEAddressOption != 6 && g_setup.SNDispFormatIndex != 7))
    return 0;
  const std::vector<std::string> ieeeTokens = List_Tokens(ieee);
  const std::string ieeeText = ieeeTokens.empty() ? std::string() : ieeeTokens[0].substr(0, 25);
  // The serial number is taken whole: a list may give one with commas.
  const size_t first = sn.find_first_not_of(' ');
  const size_t last = sn.find_last_not_of(' ');
  const std::string snText = first == std::string::npos
                                 ? std::string()
                                 : sn.substr(first, last - first + 1).substr(0, 769);
  size_t pos = 0;
  while (pos < p.text.size()) {
    // The last line may lack its CR LF: find then gives npos, and the limit makes it end with the
    // text. Adding 2 below steps past the end and finishes the loop.
    const size_t end = std::min(p.text.find("\r\n", pos), p.text.size());
    const std::string_view line(p.text.data() + pos, end - pos);
    const std::vector<std::string> tokens = List_Tokens(line);
    bool match = false;
    if (!tokens.empty()) {
      if (g_setup.IEEEAddressOption == 6 && (p.kind == 2 || p.kind == 3)) {
        match = strcasecmp(tokens[0].c_str(), ieeeText.c_str()) == 0;
      }
      // The address has precedence; the serial number is tried only if the address did not match
      // or is not taken from the list.
      if (!match && g_setup.SNDispFormatIndex == 7 && (p.kind == 1 || p.kind == 3)) {
        const size_t index = p.kind == 1 ? 0 : 1;
        match = tokens.size() > index && strcasecmp(tokens[index].c_str(), snText.c_str()) == 0;
      }
    }
    if (match) {
      // Overwriting one character keeps the length of the text, so the positions of the other
      // lines stay valid until Pending_List_Compact rebuilds it.
      p.text[pos] = ';';
      break;
    }
    pos = end + 2;
  }
  return 1;
}

void Pending_List_Compact() {
  // The new text is finished before the old one is replaced, since the lines come from that same
  // text. readPos returns to 0 because earlier offsets no longer fit.
  std::string text;
  for (const std::string& line : Pending_List_Lines()) text += line + "\r\n";
  PendingList& p = Serial_Records().pending;
  p.text = text;
  p.readPos = 0;
}

int Pending_List_Count() {
  const PendingList& p = Serial_Records().pending;
  if (p.kind == 0) return 0;
  const size_t all = Text_Lines(p.text).size();
  const size_t open = Pending_List_Lines().size();
  // Struck lines are tolerated until more than 20 have gathered, which saves rebuilding the text
  // after each device. With 100 lines and 79 open, the difference of 21 triggers it; the result is
  // 79 either way.
  if (all - open > 20) Pending_List_Compact();
  return static_cast<int>(open);
}

int Pending_List_Kind() {
  return Serial_Records().pending.kind;
}

// Gives 1 if work can go on: no list is in use, or entries are left. The terminate flag changes
// only the message and the sound; stopping is up to the caller.
int32_t CheckIeeeSnListNotEmpty(int32_t terminate) {
  if (!ListInUse() || Pending_List_Count() > 0) return 1;
  std::string text =
      "The IEEE Address / SN list is empty.\r\n"
      "Please select the new IEEE/SN list file\r\n"
      "or disable serialization from the file.\r\n";
  if (terminate == 1) text += "\r\nProcedure terminated.\r\n";
  Ask(text, "Empty IEEE/SN list", platform::ui::MB_OK | platform::ui::MB_ICONQUESTION);
  Play_Run_Sound(terminate == 1 ? kSoundFailed : kSoundWarning);
  return 0;
}

int32_t Read_Ieee_Sn_Data_File(int32_t mode) {
  if (!ListInUse()) return 0;
  AppendReport("Reading IEEE/SN Data File ...........");
  const int32_t result =
      mode == 1 ? Ieee_Sn_List_Read(g_ieeeSnDataFile) : Ieee_Sn_List_Load(g_ieeeSnDataFile);
  // Only an unreadable file is negative. A file from which nothing was accepted still counts as
  // read and gets the full report.
  if (result < 0) {
    AppendReport("...\t failed\r\n");
    return result;
  }
  // With 7 rejected entries, 2 of them for IEEE size and 1 for serial number size, the report says
  // 4 removed.
  const PendingList& p = Serial_Records().pending;
  AppendReport("...\t OK\r\n");
  // "removed" counts the entries found in the used list: the size errors
  // have lines of their own below and are not counted twice.
  AppendReport(
      Printf(".. %3.1i - IEEE/SN removed\r\n", p.rejected - p.ieeeSizeErrors - p.snSizeErrors));
  AppendReport(Printf(".. %3.1i - IEEE/SN accepted\r\n", p.accepted));
  AppendReport(Printf(".. %3.1i - IEEE size error..............", p.ieeeSizeErrors) +
               Report_Suffix(p.ieeeSizeErrors == 0 ? 1 : 0, true));
  AppendReport(Printf(".. %3.1i - SN size error ................", p.snSizeErrors) +
               Report_Suffix(p.snSizeErrors == 0 ? 1 : 0, true));
  if (p.ieeeSizeErrors + p.snSizeErrors > 0) Play_Result_Sound(4);
  return result;
}

int32_t OpenIeeeSnListFile(const std::string& path) {
  // A pass earned with the old list says nothing about the new one.
  g_codeValid = 0;
  // The check runs before the file name and the pending list are replaced, so a refused file gives
  // -1 and leaves the former list in place.
  if (Ieee_Sn_List_Open_Check(path) != 1) return -1;
  g_ieeeSnDataFile = path;
  const int32_t result = Read_Ieee_Sn_Data_File(1);
  SerialNumbering& serial = Current_Serial();
  // The edit marks are cleared before the next values are worked out, in the same order as in
  // DevicePassed.
  serial.snEdited = 0;
  serial.ieeeEdited = 0;
  serial.NextNumber();
  serial.NextIeee();
  return result;
}

// ---------------------------------------------------------------- a device's end

int32_t SerialNumbering::DevicePassed(uint64_t ieee) {
  // Recording comes first, because the next values must be chosen with this device's entry already
  // struck from the pending list.
  const int32_t result = UsedListAppend(ieee);
  // A failed record is reported but does not stop the sequence: the next values are still worked
  // out below, and the caller learns of it from the result 0.
  if (result == 0) {
    const std::string name = g_ieeeSnFileName.empty() ? std::string("(none)") : g_ieeeSnFileName;
    AppendReport("  The IEEE/SN record file could not be written:\r\n  " + name +
                 "\r\n  This device is not recorded in it.\r\n");
    Message_Box_Auto("The IEEE/SN record file could not be written:\r\n" + name +
                         "\r\n\r\nThe serial number and IEEE address of this device are not "
                         "recorded in it.\r\nThe next device still gets new values.",
                     "Error", platform::ui::MB_OK | platform::ui::MB_ICONERROR);
  }
  snEdited = 0;
  ieeeEdited = 0;
  NextNumber();
  NextIeee();
  // Serial numbers under format 7 come from the list file and are not encoded at this point.
  if (g_setup.SerializationEnable == 1 && g_setup.SNDispFormatIndex != 7) EncodeCurrent();
  return result;
}

int32_t Serial_Device_Passed() {
  return Current_Serial().DevicePassed(g_targetIeeeAddress);
}

// Values already written to a device count as used even though its run did not finish, so they are
// not given out twice. The result is 0 if nothing relevant was written, 1 if recorded, and -1 if
// the record could not be written.
int32_t SerialNumbering::DeviceStopped(bool snWritten, bool ieeeWritten, uint64_t address) {
  // A written flag counts only while the matching numbering is on: snWritten with serialization
  // off is ignored.
  const bool sn = snWritten && g_setup.SerializationEnable == 1;
  const bool ieee =
      ieeeWritten && (g_setup.IEEEAddressOption == 5 || g_setup.IEEEAddressOption == 6);
  if (!sn && !ieee) return 0;
  return DevicePassed(address) == 1 ? 1 : -1;
}

int32_t Serial_Device_Stopped(bool snWritten, bool ieeeWritten) {
  return Current_Serial().DeviceStopped(snWritten, ieeeWritten, g_targetIeeeAddress);
}

bool Serial_Range_Written(int32_t addr, int32_t len, bool writeEnded) {
  if (writeEnded) return true;
  // After a broken write, a range counts as written only if it ends at or before the failing
  // address. For address 256 and length 8, a failure at 264 gives true and one at 263 false. A
  // negative failing address gives false.
  return g_writeFailAddress >= 0 && addr + len <= g_writeFailAddress;
}

void Ieee_Sn_State_Reset() {
  Serial_Records() = SerialRecords{};
  g_ieeeSnDataFile.clear();
}

}  // namespace programmer
