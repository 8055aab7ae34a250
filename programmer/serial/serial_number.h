// Serial numbers, model text and IEEE addresses: the eight display formats
// of a serial number and its five forms in memory, the text the main dialog
// shows and the user edits, its bytes in the write image and the way back
// from bytes read from a target, the next serial number and IEEE address
// from the used list, and the text forms of IEEE addresses and model bytes.
//
// The single programmer's serial number bytes are the engine's
// g_code.serialBytes / g_code.serialCount (code_image.h), which the write
// image places at SNStartAddress; the model bytes are the engine's
// g_code.modelBytes.
#pragma once

#include <cstdint>
#include <string>

#include "engine/code/code_image.h"
#include "engine/setup/setup_keys.h"

namespace programmer {

// SNDispFormatIndex.
enum SnDisplayFormat : int32_t {
  kSnYear = 0,       // YYYY-1234(5)
  kSnYearMonth = 1,  // YYMM-1234(5)
  kSnPlain = 2,      // 12345678
  kSnCount = 3,      // 1234(5)
  kSnYearDay = 4,    // YYDDD-1234(5)
  kSnDate = 5,       // YYMMDD-1234
  kSnCustom = 6,
  kSnFromFile = 7,
};

// SNMemFormatIndex.
enum SnMemoryFormat : int32_t {
  kMemHexMswFirst = 0,
  kMemBcd = 1,
  kMemAscii = 2,
  kMemHexLsbFirst = 3,
  kMemHexMsbFirst = 4,
};

// Names of the memory forms as the dialogs show them.
const char* Sn_Memory_Format_Name(int32_t form);
// True for the forms 0, 3 and 4 (the count kept as binary words).
bool Sn_Hex_Form(int32_t form);

inline constexpr int32_t kSnReadSize = 256;

// One target's serial-number series: the next serial number (its count,
// date parts and text), the next IEEE address, what was read from the
// target's label, where each value comes from, the marks of a run that
// found a value in use, and the editor's choice. The single programmer
// holds one (Current_Serial); the gang programmer holds one per target.
//
// The memory bytes of the serial number go to the engine's write image
// (g_code.serialBytes / serialCount) for the single programmer's series;
// any other series keeps them in its own buffer (MemoryBytes).
class SerialNumbering {
 public:
  enum class Bytes { kOwn, kWriteImage };
  SerialNumbering() : SerialNumbering(Bytes::kOwn) {}
  explicit SerialNumbering(Bytes bytes);

  // The next serial number: its count and the date parts it carries.
  uint32_t count = 0;
  int32_t year = 0;  // four digits; 0 when the date could not be taken
  int32_t year2 = 0;
  int32_t month = 1;
  int32_t day = 1;
  int32_t dayOfYear = 1;
  std::string text;      // the serial number that is written
  std::string readText;  // decoded from a target; also the custom text
  std::string listText;  // taken from the IEEE/SN list
  uint8_t readBytes[kSnReadSize];
  uint8_t modelReadBytes[33] = {};  // ended by a zero byte
  uint64_t nextIeee = 0;
  // Hand edits of the serial number / the IEEE address: no numbering
  // replaces them until a device was recorded.
  int32_t snEdited = 0;
  int32_t ieeeEdited = 0;
  int32_t snSource = 2;  // 1 the target's own, 2 new, 3 edited by hand
  int32_t ieeeSource = 2;
  int32_t snStatus = 0;  // bits: 1 new, 2 by hand, 4 target's kept, 8 location held data
  int32_t ieeeStatus = 0;

  // A run's values: the IEEE address to write, the label read from the
  // target (its model text and SN text, "????" when it holds none), the
  // text of the IEEE address read ("????" after a failed read), the SN
  // text the run writes, and the marks that a value is already in use.
  uint64_t runIeee = 0;
  std::string targetModelText;
  std::string targetSnText;
  std::string readIeeeText;
  std::string runText;
  int32_t snUsed = 0;
  int32_t ieeeUsed = 0;

  // The editor's inputs and results. The serial-number step sets the
  // conflict marks (the SN, the IEEE address or both are in use or differ
  // from the target's) and the address it means to write; OK sets the
  // chosen serial number text, the address to write and the statuses.
  int32_t snConflict = 0;
  int32_t ieeeConflict = 0;
  uint64_t editIeee = 0;
  std::string editText;
  int32_t editCancelled = 1;  // 1 cancelled (also before it opens), 0 applied

  // Every value above to its start value.
  void Reset();
  // The run's values to their start values.
  void ResetRun();

  // The memory bytes of the serial number as last encoded, and their count.
  uint8_t* MemoryBytes();
  int32_t& MemoryCount();

  // The current serial number in its display format.
  std::string FormatText() const;
  // Reads a typed or scanned serial number of the current format: sets
  // the text, the date parts and the count, and encodes the bytes. A text
  // that does not fit the format is refused: result 0, the reason in
  // `why`, and nothing changed.
  int32_t ParseText(const std::string& text, std::string* why = nullptr);
  // Encodes the bytes from the count and the date parts.
  void EncodeCurrent();
  // Fills the memory bytes from a date part and a count.
  void EncodeMemory(int32_t datePart, int32_t count);
  // Decodes the SN location of the read-back image into readText: 1, or
  // 0 for an erased or invalid location (empty text).
  int32_t DecodeMemory();
  // Reads the model and SN locations of the target and decodes them: 0,
  // 1, 32 or 33, or 633 when the target could not be read.
  int32_t ReadLabel();

  // The local date into the date parts; false when the clock cannot be
  // read (the year is then 0).
  bool TakeDate();
  // The next serial number: 1 computed, 0 serialization off, -1 when the
  // next count no longer fits the format (text is then empty and
  // NextProblem says why).
  int32_t NextNumber();
  const std::string& NextProblem() const { return nextProblem_; }
  // 1 when serialization is off or the next serial number was computed;
  // otherwise the problem in a box (with terminate 1 the procedure is said
  // to be terminated) and 0.
  int32_t CheckNext(int32_t terminate) const;
  // The next IEEE address: 1 computed, 0 not applicable.
  int32_t NextIeee();
  // Empties the used-entries text, forgets the hand edits and computes
  // both next values; a serial number that cannot be given is said in a
  // box.
  void PrepareNext();
  // The next IEEE address, spaced.
  std::string NextIeeeText() const;
  // The number of `first`'s series with the count `n`: its date parts and
  // custom text, the count, and the text they form.
  void ContinueFrom(const SerialNumbering& first, uint32_t n);

  // The first unused entries of the pending list as the next IEEE address
  // / serial number: 1, or 0 for a list kind without that value.
  int32_t PendingNextIeee();
  int32_t PendingNextSn();

  // The used-list line of this device (IEEE field from `ieee`), CR LF
  // included.
  std::string UsedListLine(uint64_t ieee) const;
  // Appends the device's line to the file and to the used-entries text,
  // then marks and counts the pending list: 1, or 0 when the file could
  // not be written. A line that could not be written is still kept in
  // memory for the rest of the run, so no later device gets the same
  // values.
  int32_t UsedListAppend(uint64_t ieee);
  // After a device passed: appends it to the used list (a failure is
  // reported in the report and by an error box), clears the edit flags and
  // computes the next serial number and IEEE address. The append's result.
  int32_t DevicePassed(uint64_t ieee);
  // After a run was stopped: when the chip acknowledged the block holding
  // the serial number or the IEEE address, the device is recorded as
  // DevicePassed does. 1 recorded, 0 nothing to record, -1 recording
  // failed.
  int32_t DeviceStopped(bool snWritten, bool ieeeWritten, uint64_t address);

 private:
  int32_t ParseCustom(const std::string& text, std::string* why);
  int32_t CurrentDatePart(int32_t format) const;
  // The largest count of the used list's lines of `format` with today's
  // date part (`found` false when none); a custom format takes the last
  // line's text as readText instead.
  uint64_t LargestUsedCount(int32_t format, int32_t form, bool& found);

  Bytes bytes_;
  uint8_t ownBytes_[kSerialBytesMax] = {};
  int32_t ownCount_ = 0;
  std::string nextProblem_;
};

// The single programmer's target's series.
SerialNumbering& Current_Serial();

// The serial number a barcode reader typed last into the SN field, and the
// flag set while the run it starts begins.
extern std::string g_barcodeText;
extern int32_t g_barcodeStart;

// The current series to its start values, with the list file name and the
// IEEE numbering's start and increment; tests use it.
void Serial_State_Reset();

// The functions below work on Current_Serial().
std::string Sn_Format_Text();
// "Format: ..." for the display and memory formats.
std::string Sn_Format_Caption();
// The length of a serial number of the current format as typed.
int Sn_Format_Length();
// Keeps the characters a serial number of the format may hold, lower-cased,
// padded with blanks and cut to the format's length.
void Sn_Clean_Input(std::string& text);

// The number of bytes the encoder writes for a display format and memory
// form (custom formats: from Custom_SN_size). Every size check uses it.
int32_t Sn_Memory_Size(int32_t displayFormat, int32_t memoryForm);
int32_t Sn_Memory_Size(int32_t displayFormat, int32_t memoryForm, int32_t customSize);
// The largest count a display format and memory form can hold without a
// number repeating or reading back as an erased location.
uint64_t Sn_Count_Limit(int32_t displayFormat, int32_t memoryForm);
// 1 when the display format and memory form go together; otherwise 0 and
// the reason in `why`.
int32_t Sn_Format_Check(int32_t displayFormat, int32_t memoryForm, std::string* why = nullptr);

int32_t Sn_Parse_Text(const std::string& text, std::string* why = nullptr);
void Sn_Encode_Current();
void Sn_Encode_Memory(int32_t datePart, int32_t count);
int32_t Sn_Decode_Memory();
// The decoding of the bytes at `m` (`available` of them readable) into
// `text`: the gang reads each target's location into its own buffer.
int32_t Sn_Decode_Bytes(const uint8_t* m, int32_t available, std::string& text);
int32_t Target_Read_Sn_Model();

int32_t Sn_Next_Number();
const std::string& Sn_Next_Problem();
int32_t Sn_Check_Next(int32_t terminate);
int32_t Ieee_Next_Address();
void Serial_Prepare_Next();

// 16 hexadecimal digits, most significant byte first; spaced: "%2.2X " per
// byte.
std::string Hex64_To_Text(bool spaced, uint64_t value);
uint64_t Ieee_Addr_From_Text(bool spaced, const std::string& text);
// The next IEEE address of the current series, spaced.
std::string Ieee_Next_Text();

// Model bytes as text (hex: "%2.2X " per byte) and back.
std::string Model_Bytes_To_Text(bool hex, int32_t count, const uint8_t* bytes);
void Model_Text_To_Bytes(bool hex, int32_t count, const std::string& text, uint8_t* bytes);
// The setup's model bytes in the form of ModelDataType.
std::string Model_Text();

// The local date into the current series (SerialNumbering::TakeDate).
bool Sn_Take_Date();

// The IEEE option of the manual write (Write IEEE) in force while it
// lives; the setup's own option again after.
class ManualIeeeOption {
 public:
  ManualIeeeOption();
  ~ManualIeeeOption();
  ManualIeeeOption(const ManualIeeeOption&) = delete;
  ManualIeeeOption& operator=(const ManualIeeeOption&) = delete;

 private:
  int32_t saved_;
};

}  // namespace programmer
