// Serial numbers, model text and IEEE addresses: the eight display formats
// of a serial number and its five forms in memory, the text the main dialog
// shows and the user edits, its bytes in the write image and the way back
// from bytes read from a target, the next serial number and IEEE address
// from the used list, and the text forms of IEEE addresses and model bytes.
//
// The serial number bytes are the engine's g_code.serialBytes / g_code.serialCount
// (code_image.h), which the write image places at SNStartAddress; the
// model bytes are the engine's g_code.modelBytes.
#pragma once

#include <cstdint>
#include <string>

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

// Serial number state.
extern uint32_t g_snCount;
extern int32_t g_snYear;  // four digits; 0 when the date could not be taken
extern int32_t g_snYear2;
extern int32_t g_snMonth;
extern int32_t g_snDay;
extern int32_t g_snDayOfYear;
extern std::string g_snText;      // the serial number that is written
extern std::string g_snReadText;  // decoded from a target; also the custom text
extern std::string g_snListText;  // taken from the IEEE/SN list
inline constexpr int32_t kSnReadSize = 256;
extern uint8_t g_snReadBytes[kSnReadSize];
extern uint8_t g_modelReadBytes[33];  // ended by a zero byte
extern uint64_t g_nextIeeeAddress;
extern int32_t g_snEdited;
extern int32_t g_ieeeEdited;
extern int32_t g_snSource;  // 1 the target's own, 2 new, 3 edited by hand
extern int32_t g_ieeeSource;
extern int32_t g_snStatus;  // bits: 1 new, 2 by hand, 4 target's kept, 8 location held data
extern int32_t g_ieeeStatus;
extern int32_t g_snFormatLength;

// Every value above (and the settings) to its start value; tests use it.
void Serial_State_Reset();

// The current serial number in its display format.
std::string Sn_Format_Text();
// "Format: ..." for the display and memory formats.
std::string Sn_Format_Caption();
// Sets g_snFormatLength and returns it.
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

// Reads a typed or scanned serial number of the current format: sets
// g_snText, the date parts and the count, and encodes the bytes. A text
// that does not fit the format is refused: result 0, the reason in `why`,
// and nothing changed.
int32_t Sn_Parse_Text(const std::string& text, std::string* why = nullptr);
// Encodes the bytes from g_snCount and the date parts.
void Sn_Encode_Current();
// Fills g_code.serialBytes and g_code.serialCount from a date part and a count.
void Sn_Encode_Memory(int32_t datePart, int32_t count);
// Decodes the SN location of the read-back image into g_snReadText: 1, or
// 0 for an erased or invalid location (empty text).
int32_t Sn_Decode_Memory();
// The same decoding of the bytes at `m` (`available` of them readable)
// into `text`: the gang reads each target's location into its own buffer.
int32_t Sn_Decode_Bytes(const uint8_t* m, int32_t available, std::string& text);
// Reads the model and SN locations of the target and decodes them: 0, 1,
// 32 or 33, or 633 when the target could not be read.
int32_t Target_Read_Sn_Model();

// The next serial number: 1 computed, 0 serialization off, -1 when the
// next count no longer fits the format (g_snText is then empty and
// Sn_Next_Problem says why).
int32_t Sn_Next_Number();
const std::string& Sn_Next_Problem();
// 1 when serialization is off or the next serial number was computed;
// otherwise the problem in a box (with terminate 1 the procedure is said to
// be terminated) and 0: a run stops there instead of writing a number twice.
int32_t Sn_Check_Next(int32_t terminate);
// The next IEEE address: 1 computed, 0 not applicable.
int32_t Ieee_Next_Address();
// Empties the used-entries text and computes both next values; a serial
// number that cannot be given (a format the memory form cannot hold, a
// count past the format's range) is said in a box.
void Serial_Prepare_Next();

// 16 hexadecimal digits, most significant byte first; spaced: "%2.2X " per
// byte.
std::string Hex64_To_Text(bool spaced, uint64_t value);
uint64_t Ieee_Addr_From_Text(bool spaced, const std::string& text);
// The next IEEE address, spaced.
std::string Ieee_Next_Text();

// Model bytes as text (hex: "%2.2X " per byte) and back.
std::string Model_Bytes_To_Text(bool hex, int32_t count, const uint8_t* bytes);
void Model_Text_To_Bytes(bool hex, int32_t count, const std::string& text, uint8_t* bytes);
// The setup's model bytes in the form of ModelDataType.
std::string Model_Text();

// The local date as the serial numbers use it (year, month, day, day of the
// year), from the settable local clock; false when the clock cannot be
// read (the year is then 0).
bool Sn_Take_Date();

}  // namespace programmer
