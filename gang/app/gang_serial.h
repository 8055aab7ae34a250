// Serial numbers and IEEE addresses of a gang run: six of each per run,
// one per target. Consecutive values go to the enabled targets (a disabled
// target shows the value the next enabled one gets), each target's label
// is read and decoded from its own part of the read-back image, each
// target's serial number is written and read back on its own, and every
// passed target gets its own used-list line. Formats, list syntax and the
// used list itself are the single programmer's (serial_number.h,
// ieee_sn_list.h); each target has a series of its own
// (GangSerialState::series) and this file spreads the values over them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "gang/engine/gang_state.h"
#include "programmer/serial/serial_number.h"

namespace gang {

inline constexpr int32_t kGangSnBytes = 256;
inline constexpr int32_t kGangModelBytes = 32;

// Serial states of a target (where its value comes from): 1 found on the
// target, 2 set by the program, 3 edited by hand.
inline constexpr uint8_t kFromTarget = 1;
inline constexpr uint8_t kFromProgram = 2;
inline constexpr uint8_t kFromEdit = 3;

struct GangSerialState {
  // The next values the program numbered, per target.
  std::array<uint32_t, kGangTargets> nextCount{};
  std::array<std::string, kGangTargets> nextText{};  // shown in the serial fields
  std::array<uint64_t, kGangTargets> nextIeee{};
  uint32_t countAfter = 0;  // the count after the last enabled target
  uint64_t ieeeAfter = 0;   // the address after the last enabled target

  // What a run writes: the serial fields (as typed, or as numbered) and
  // the IEEE entry fields.
  std::array<std::string, kGangTargets> snText{};
  std::array<uint64_t, kGangTargets> ieeeWrite{};
  // The serial-number memory bytes to write, interleaved (byte i of
  // target t at i * 6 + t); Gang_Sn_Encode_Targets fills them. snMemSize of
  // them are written.
  std::array<uint8_t, kGangSnBytes * kGangTargets> snWriteBytes{};
  int32_t snMemSize = 0;
  // 1 for a target whose serial number the last Write SN read back good.
  std::array<uint8_t, kGangTargets> snWritten{};

  // What the last label read found on each target.
  std::array<std::string, kGangTargets> labelText{};
  std::array<std::array<uint8_t, kGangModelBytes + 1>, kGangTargets> modelRead{};
  std::array<uint8_t, kGangSnBytes * kGangTargets> snReadBytes{};  // interleaved

  // Used-list status bits (1 new, 2 by hand, 4 target's kept, 8 the
  // location held data) and sources (kFromTarget...), serial and IEEE.
  std::array<uint8_t, kGangTargets> snFlags{};
  std::array<uint8_t, kGangTargets> snState{};
  std::array<uint8_t, kGangTargets> ieeeFlags{};
  std::array<uint8_t, kGangTargets> ieeeState{};

  // Hand edits of any serial field / any IEEE entry field; no numbering
  // replaces them until a run recorded its devices.
  int32_t snEdited = 0;
  int32_t ieeeEdited = 0;
  // The marks that open the editor: a serial number (or an IEEE address)
  // in use, found on a target or edited by hand.
  int32_t snConflict = 0;
  int32_t ieeeConflict = 0;
  // 1 until the editor's OK applied a choice.
  int32_t editCancelled = 1;

  // Each target's serial-number series: the first numbers the run, every
  // one encodes its own serial number and writes its own used-list line.
  std::array<programmer::SerialNumbering, kGangTargets> series{};
};
extern GangSerialState g_gangSerial;

// Forgets every value above (tests and a new setup).
void Gang_Serial_Reset();

// True when target t (0..5) is enabled, and when it also takes part on the
// adapter's lines.
bool Gang_Enabled(int t);
bool Gang_Active(int t);

// ---------------------------------------------------------------- numbering

// Consecutive serial numbers for the enabled targets: 1, 0 serialization
// off, -1 when a count does not fit the format (Sn_Next_Problem says why;
// nothing is numbered then).
int32_t Sn_Next_Number_Gang();
// Consecutive IEEE addresses (option 5, 64-bit with carry) or list values
// (option 6): 1, 0 when the option numbers none or the fields were edited.
int32_t Ieee_Next_Address_Gang();
// List values per target: 1, or 0 for a list kind without that value.
int32_t Pending_List_Next_Sns_Gang();
int32_t Pending_List_Next_Ieees_Gang();
// 1 when the last numbering gave serial numbers (or serialization is off);
// otherwise why not in a box (with terminate 1 the procedure is said to be
// terminated) and 0.
int32_t Gang_Sn_Check_Next(int32_t terminate);
// Both of the above and the fields' texts (serial and IEEE fields take the
// numbered values unless edited); a count that does not fit is said in a
// box unless sayProblem is false.
void Gang_Serial_Prepare_Next(bool sayProblem = true);
// A setup was read: the hand edits forgotten and the next values numbered
// at once for the targets it enables, as a run's start would number them.
// A count that does not fit is not said here (the single numbering of the
// setup already did for the first value, and AUTO PROGRAM stops on it).
void Gang_Serial_Number_After_Setup();

// The IEEE/SN list must hold an entry for every enabled target when a list
// is in use: 1 when it does (or none is in use); otherwise the "Empty
// IEEE/SN list" box and 0. Before a run (AUTO PROGRAM stops there, before
// any target is touched) the box says the procedure is terminated and the
// fail sound plays; after a run the warning sound.
int32_t Gang_List_Size_Check(bool before);

// The IEEE/SN list file read as the gang reports it (mode 1 read, 0 load as
// a setup does): the result of the reading, 0 when no list is in use, -1
// when the file cannot be read.
int32_t Read_Ieee_Sn_Data_File_Gang(int32_t mode);
// Takes `path` as the IEEE/SN list file: reads it, clears both edit flags
// and numbers the next values. The reading's result; -1 (and nothing
// changed but the pass mark) for a list that cannot be taken.
int32_t Open_Ieee_Sn_List_File_Gang(const std::string& path);

// What AUTO PROGRAM does for the serial numbers before it touches a
// target: the list file read again when "Reload SN File" is set, the next
// values numbered unless a field was edited by hand, then the checks that
// stop the run (a count that no longer fits; fewer list entries than
// enabled targets). 1 to go on, 0 to stop: the box has been shown.
int32_t Gang_Serial_Before_Auto_Program();
// After AUTO PROGRAM ended: when the run passed, a used-list line for every
// passed target and the next values; unless "Reload SN File" is set the
// list size check runs again (its box stops nothing). The lines recorded.
int32_t Gang_Serial_After_Auto_Program(bool runPassed);

// ---------------------------------------------------------------- labels

// Decodes target t's serial-number bytes of the last label read into
// `text`: 1, or 0 when blank or invalid.
int32_t Sn_Decode_Memory_Gang(int t, std::string& text);
// Reads model and serial-number locations of every target (never past the
// flash end): 633 on a read error, else flag bits 1 done, 32 a label found.
int32_t Label_Read_Gang();

// ---------------------------------------------------------------- writing

// Turns each enabled target's serial text into its memory bytes: 1, or 0
// when a text does not fit the format (that target's serial result 0, the
// reason in the report).
int32_t Gang_Sn_Encode_Targets();
// Writes each target's serial-number bytes and reads them back: a target
// whose bytes read back unequal (or could not be read) gets serial result
// 0. 1 when an active target has serial result 1, else 0. Reports
// "   Writing SN:  pN  ..." per active target.
int32_t Gang_Write_Sn();
// The serial-number preparation (and, with write, the Write SN/Model
// procedure), on targets the run has connected: fills the serial texts, reads the labels, opens the
// editor on a conflict (cancel: 15), encodes the bytes; with write also writes serial number and
// model, reads the labels again, verifies them per target and records every target whose serial
// number was verified (then numbers the next values). 1, 15, 633, or 0.
int32_t Gang_Sn_Prepare(bool write);

// ---------------------------------------------------------------- recording

// Target t's used-list line (appended to the file and the used entries,
// its pending line marked used): 1, 0 when the file did not take it.
int32_t Used_List_Append_Gang(int t);
// After a run: a used-list line for every target whose over-all result is
// 1 (none for the others), the edit flags cleared, the next values
// numbered. Lines the file refused are reported and said in one box. The
// number of lines recorded.
int32_t Gang_Serial_Record_Passed();
// After a stopped run: each active target whose serial number read back
// good, or whose IEEE address was written, keeps its values recorded so
// that no later device gets them. The number of lines recorded.
int32_t Gang_Serial_Record_Stopped(bool ieeeWritten);

// ---------------------------------------------------------------- editor

// The serial-number editor (dialog 222), modal; from the worker the call
// is carried to the GUI thread and its open time is paused time. 1 when
// cancelled, 0 when a choice was applied.
int32_t Gang_Open_Sn_Editor();

// ---------------------------------------------------------------- the run's names

// The serial-number preparation as the procedures call it (write 1: the
// Write SN/Model procedure).
int32_t PrepareSnGang(int32_t write);
// Target t's serial-number text (what its used-list line carries) and the
// label text read from it.
std::string Gang_Serial_Text(int t);
std::string Gang_Label_Text(int t);
// The serial-number editor after Read SN: it shows what the targets carry
// and no choice is pending.
void Gang_Sn_Editor();

}  // namespace gang
