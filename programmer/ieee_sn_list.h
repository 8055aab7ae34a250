// The records that keep serial numbers and IEEE addresses unique:
// - the used list: a text file with one line per programmed device, the
//   data base from which the next values are derived and against which
//   new ones are checked;
// - the IEEE/SN list file: ready-made IEEE addresses, serial numbers or
//   pairs, prepared by the user;
// - the pending list: the entries of the list file not yet used, in memory;
//   an entry that has been programmed is marked used (its line begins with
//   ';').
// The used list is kept in memory as the used-entries text (report.h), one
// line per device: IEEE field, "F" and the display format digit, the serial
// number and, for lines appended by this run, the two status characters.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace programmer {

// ---------------------------------------------------------------- tokens

// One token of a list line and where it starts in the line.
struct ListToken {
  std::string text;
  size_t pos = 0;
};

// Splits a line of a list, used-list or pending text: blanks, tabs, CR, LF,
// commas and '=' separate tokens; a token that begins with '"' runs to the
// closing quote (taken without the quotes); a token that begins with ';'
// ends the line, and so does one that begins with '#' when it is not the
// first.
std::vector<ListToken> List_Split(std::string_view line);
std::vector<std::string> List_Tokens(std::string_view line);
// `token` as it must be written so that List_Split reads it back whole:
// in double quotes when it is empty or holds a separator, ';' or '#'. A
// token that holds a '"' as well as a separator cannot be written whole.
std::string List_Quote(const std::string& token);

// A sorted set of text keys (callers upper-case them).
class TextKeySet {
 public:
  void Insert(const std::string& key);
  bool Contains(const std::string& key) const;
  void Clear();
  size_t Size() const { return keys_.size(); }

 private:
  int32_t insertions_ = 0;
  std::set<std::string> keys_;
};

// ---------------------------------------------------------------- list file

// The IEEE/SN list file (IEEE_SN_DataFile).
extern std::string g_ieeeSnDataFile;

// The pending list of the last reading.
struct PendingList {
  std::string text;      // "  <value>\r\n" per accepted entry; ';' marks a used one
  int32_t kind = 0;      // 1 SN, 2 IEEE, 3 IEEE and SN
  int32_t accepted = 0;  // entries put into the text by the reading
  int32_t pending = 0;   // entries not yet used
  int32_t rejected = 0;  // already used, or of a wrong size
  int32_t snSizeErrors = 0;
  int32_t ieeeSizeErrors = 0;
  size_t readPos = 0;
};
extern PendingList g_pendingList;

// Reads the list only when one is in use (IEEEAddressOption 6, or
// serialization with display format 7): accepted count, -1 when the file
// cannot be opened, 0 when no list is needed.
int32_t Ieee_Sn_List_Load(const std::string& file);
// Builds the pending list from `file`: accepted count, or -1.
int32_t Ieee_Sn_List_Read(const std::string& file);
// Reads one list text (the file's lines, already upper-cased) into the
// pending list; the reader behind Ieee_Sn_List_Read, free of files.
int32_t Ieee_Sn_List_Parse(const std::vector<std::string>& lines);
// The lines of the pending text that are not yet used, each without its
// leading blanks.
std::vector<std::string> Pending_List_Lines();
int32_t Pending_List_Next_Ieee();
int32_t Pending_List_Next_Sn();
int32_t Pending_List_Mark_Used(const std::string& ieee, const std::string& sn);
int Pending_List_Count();
void Pending_List_Compact();
int Pending_List_Kind();
// 1 when no list is needed or the pending list is not empty; otherwise the
// "The IEEE Address / SN list is empty." box (with terminate 1 the
// procedure is said to be terminated) and 0.
int32_t Check_Ieee_Sn_List_Not_Empty(int32_t terminate);

// Reads the list file IEEE_SN_DataFile when a list is in use (mode 1:
// read it; 0: load it as a setup does) and reports the counts; the result
// of the reading, 0 when no list is in use.
int32_t Read_Ieee_Sn_Data_File(int32_t mode);
// Takes `path` as the IEEE/SN list file, reads it and prepares the next
// values.
int32_t OpenIeeeSnListFile(const std::string& path);

// ---------------------------------------------------------------- used list

// Fills the used-entries text from the used-list file unless it already
// holds one (view 1: numbered lines with status and date, for the report).
int32_t Used_List_Load(int32_t view);
// The used-entries text as lines of tokens.
std::vector<std::vector<std::string>> Used_List_Lines();
// Reads a used-list text (its lines, upper-cased) into a used-entries text.
std::string Used_List_Entries(const std::vector<std::string>& lines, int32_t view);
bool Used_List_Has_Ieee(uint64_t address);
bool Used_List_Has_Sn(const std::string& text);
// The used-list line of the current device, CR LF included.
std::string Used_List_Line();
// Appends the current device's line to the file and to the used-entries
// text, then marks and counts the pending list: 1, or 0 when the file could
// not be written. A line that could not be written is still kept in memory
// for the rest of the run, so no later device gets the same values.
int32_t Used_List_Append();
// The status character of a status value: 'u', 'm', 'o', 'n' or '.'.
char Used_List_Status_Char(int32_t status);
// Lines appended in this run that the file did not take.
const std::vector<std::string>& Used_List_Unsaved();

// ---------------------------------------------------------------- a device's end

// After a device passed: appends it to the used list (a failure is
// reported in the report and by an error box), clears the edit flags and
// computes the next serial number and IEEE address. The append's result.
int32_t Serial_Device_Passed();
// After a run was stopped: when the chip acknowledged the block holding
// the serial number or the IEEE address, the device is recorded as
// Serial_Device_Passed does (g_targetIeeeAddress holds the address
// written). 1 recorded, 0 nothing to record, -1 recording failed.
int32_t Serial_Device_Stopped(bool snWritten, bool ieeeWritten);
// True when the last write reached past [addr, addr + len): the write
// ended well (writeEnded) or stopped beyond that range.
bool Serial_Range_Written(int32_t addr, int32_t len, bool writeEnded);

// Forgets the pending list, the unsaved lines and the list file name;
// tests use it.
void Ieee_Sn_State_Reset();

}  // namespace programmer
