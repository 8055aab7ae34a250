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
#include <string>
#include <vector>

#include "programmer/serial/lists/list_parse.h"

namespace programmer {

// ---------------------------------------------------------------- list file

// The IEEE/SN list file (IEEE_SN_DataFile).

// The records every series of the application shares: the pending list of
// the last reading of the list file, and the used-list lines appended in
// this run that the file did not take.
struct SerialRecords {
  PendingList pending;
  std::vector<std::string> unsaved;
};
SerialRecords& Serial_Records();

// Reads the list only when one is in use (IEEEAddressOption 6, or
// serialization with display format 7): accepted count, -1 when the file
// cannot be opened, 0 when no list is needed.
int32_t Ieee_Sn_List_Load(const std::string& file);
// Whether `file` can be taken as the IEEE/SN list: 1 when it can be read
// and holds an entry that can be used (of its size, not used yet); else 0
// with the reason in `why`. Nothing is changed.
int32_t Ieee_Sn_List_Check(const std::string& file, std::string* why);
// The same before a list is taken: a list that cannot be taken is said
// in an error box and is a failed load (load_failure.h). 1 or 0.
int32_t Ieee_Sn_List_Open_Check(const std::string& file);
// Builds the pending list from `file`: accepted count, or -1.
int32_t Ieee_Sn_List_Read(const std::string& file);
// Reads one list text (the file's lines, already upper-cased) into the
// pending list, against the used-entries text.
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
int32_t CheckIeeeSnListNotEmpty(int32_t terminate);

// Reads the list file IEEE_SN_DataFile when a list is in use (mode 1:
// read it; 0: load it as a setup does) and reports the counts; the result
// of the reading, 0 when no list is in use.
int32_t Read_Ieee_Sn_Data_File(int32_t mode);
// Takes `path` as the IEEE/SN list file, reads it and prepares the next
// values. A file that Ieee_Sn_List_Check refuses changes nothing but the
// pass mark: -1.
int32_t OpenIeeeSnListFile(const std::string& path);

// ---------------------------------------------------------------- used list

// Fills the used-entries text from the used-list file unless it already
// holds one (view 1: numbered lines with status and date, for the report).
int32_t Used_List_Load(int32_t view);
// The used-entries text as lines of tokens.
std::vector<std::vector<std::string>> Used_List_Lines();
bool Used_List_Has_Ieee(uint64_t address);
bool Used_List_Has_Sn(const std::string& text);
// The used-list line of the current device, CR LF included.
std::string Used_List_Line();
// Appends the current device's line to the file and to the used-entries
// text, then marks and counts the pending list: 1, or 0 when the file could
// not be written. A line that could not be written is still kept in memory
// for the rest of the run, so no later device gets the same values.
int32_t Used_List_Append();
// A used list named by a setup or a project is taken only when it is
// missing or reads as a used list: 1, or 0 after the open error was shown
// (the reason on the standard error).
int32_t Used_List_Check();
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

// Forgets the records (the pending list, the unsaved lines) and the list
// file name; tests use it.
void Ieee_Sn_State_Reset();

}  // namespace programmer
