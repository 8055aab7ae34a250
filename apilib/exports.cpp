// The exported functions of both builds. The gang build defines the gang
// names, the single-target build its own; the build's export table lets
// only those names out.
#include <cstring>

#include "apilib/api_buffers.h"
#include "apilib/api_code_file.h"
#include "apilib/api_connection.h"
#include "apilib/api_device.h"
#include "apilib/api_edition.h"
#include "apilib/api_ops.h"
#include "apilib/api_setup.h"
#include "apilib/api_state.h"
#include "apilib/export_table.h"
#include "apilib/report.h"
#include "gang/engine/gang_state.h"

#if defined(YQD_API_GANG)
#include "apilib/include/TervanxCC-YQD.h"
// One list of names and numbers per build; YQD_Export_By_Ordinal expands it into its switch cases.
#define YQD_BUILD_EXPORTS YQD_GANG_EXPORTS
#else
#include "apilib/include/QuelvaneCC-YQD1.h"
#define YQD_BUILD_EXPORTS YQD_SINGLE_EXPORTS
#endif

namespace {

// Bound of the XRAM exports: addresses 0 to 0xFFFF.
constexpr int32_t kXdataSize = 0x10000;
// The file exports' answer for a file they could not open.
constexpr int32_t kNotOpened = 8;
// Bound of the direct RAM exports: addresses 0 to 0xFF.
constexpr int32_t kDirectSize = 0x100;

// Guards each index into the image-sized buffers; a negative address from the caller is refused
// too.
bool In_Image(int32_t address) { return address >= 0 && address < kImageSize; }

// start and size name bytes of the buffers and of a target space of
// `space` bytes.
bool Range_Fits(int32_t start, int32_t size, int32_t space, int32_t minSize) {
  // minSize is at least 1 in the calls here, so an empty or negative size is refused before the
  // sum.
  if (start < 0 || size < minSize) return false;
  // Added in 64 bits, because two large int32 values would overflow. With space 0x100, start 0xF0
  // and size 0x10 end at 0x100 and fit; size 0x11 does not.
  const int64_t end = static_cast<int64_t>(start) + size;
  return end <= kImageSize && end <= space;
}

// The answer to a refused range: the progress line is closed as failed and 0 returned, with no
// target call. It appends, so earlier report text stays.
int32_t Failed(const char* progress) {
  Api_Report_Append(progress);
  Api_Report_Append("...\t failed\r\n");
  return 0;
}

int32_t Run_Routine(int32_t code) { return Api_Run_Operation(code); }

// Bit t stands for target t + 1, the same layout as Api_Result_Mask.
int32_t Active_Line_Mask() {
  int32_t mask = 0;
  for (int32_t t = 0; t < kApiTargets; ++t) {
    if (Target_Line_Active(t) != 0) mask |= 1 << t;
  }
  return mask;
}

int32_t Active_Mask() {
  return Active_Line_Mask() & OpenTargetsMask & g_setup.TargetsEnableMask;
}

// Common path of the numbered operations. The code, report and result flags are set up before the
// routine runs, so the mask built afterwards cannot carry passes from an earlier operation. The
// single-target build answers the routine's own result, the gang build a target mask.
int32_t Dispatch(int32_t code) {
  Api_Link_Ready();
  ApiOpCode = code;
  Api_Report_Clear();
  for (int32_t& result : g_apiTargetResult) result = 0;
  LastOperationResult = Run_Routine(code);
  if (!Api_Edition().gang) return LastOperationResult;
  // An open that failed leaves no target open.
  if (code == kOpOpenTarget) return LastOperationResult == 1 ? Active_Line_Mask() : 0;
  return Api_Result_Mask();
}

// The mode must be stored before the dispatch, as the routine gets only the code as its argument.
int32_t Dispatch_Mode(int32_t code, int32_t mode) {
  OperationMode = mode;
  return Dispatch(code);
}

// A target call of a direct export: the gang build answers the active
// mask, the single-target build the call's result.
int32_t Direct_Result(int32_t result) {
  // In the gang build only a result of exactly 1 yields the mask; other values become 0.
  if (!Api_Edition().gang) return result;
  return result == 1 ? Active_Mask() : 0;
}

}  // namespace

extern "C" {

// ---- frame and setup -----------------------------------------------------

int32_t F_DLLTypeVer(void) {
  // Added to the report without clearing it, so the text follows whatever is already there.
  Api_Report_Append(Api_Edition().typeText);
  return Api_Edition().typeId;
}

int32_t F_Check_YQD_access(int32_t position) { return Api_Check_Access(position); }

int32_t F_Get_YQD_SN(void) { return Api_Read_Serial(); }

// The order matters: the folder is needed for the path of config.ini, and the reset comes before
// the load so that it cannot undo what the file sets. The load's outcome is dropped, so a
// config.ini that does not open is not reported by the return value, which is that of Api_Connect
// alone.
int32_t F_Initialization(void) {
  Api_Record_Host_Folder();
  Api_Setup_Reset();
  Api_Load_Setup_File(g_hostFolder + "config.ini", kApiLoadCodeFile);
  const int32_t result = Api_Connect();
  // Sends the loaded settings through the block and back, so they pass the same Api_Block_Apply
  // that F_ConfigSetup uses. This happens even when the connection failed.
  Api_Block_Fill();
  Api_Block_Apply(Api_Block());
  return result;
}

int32_t F_ConfigSetup(ApiSetupBlock block) { return Api_Block_Apply(block.f); }

// A null pointer argument (here and in F_ReportMessage, F_ReadCodeFile,
// F_ConfigFileLoad) answers the export's failure value, 0 where it has
// none, and changes nothing.
int32_t F_GetSetup(ApiSetupBlock* block) {
  if (block == nullptr) return 0;
  // The stored block is refilled first, so the caller gets the present settings and not those of
  // the last fill.
  Api_Block_Fill();
  std::memcpy(block->f, Api_Block(), sizeof block->f);
  return 1;
}

int32_t F_DispSetup(void) {
  Api_Display_Setup();
  return 1;
}

// Answers 1 whatever the closing steps gave.
int32_t F_Close_All(void) {
  // Kept: the gang build too switches the targets off and releases the
  // lines before it lets the adapter go, so none is left powered.
  Api_Close_Target();
  // The single-target build keeps its adapter open.
  if (Api_Edition().gang) Api_Release_Adapter();
  return 1;
}

int32_t F_Power_Target(int32_t on) { return Api_Power_Target(on); }

int32_t F_Reset_Target(void) { return Api_Reset_Target(); }

int32_t F_ReportMessage(char* text) {
  if (text == nullptr) return 0;
  Api_Report_Fetch(text);
  return 1;
}

// The format argument is not used: the file name's extension decides.
int32_t F_ReadCodeFile(int32_t /*format*/, const char* name) {
  return name == nullptr ? kNotOpened : Api_Read_Code_File(name);
}

// Unlike F_Initialization, this resets nothing before the load and passes flag 0, so a
// CodeFileName line is not honoured. The block is refilled and applied even when the file did not
// open, and the loader's result is returned after that.
int32_t F_ConfigFileLoad(const char* name) {
  if (name == nullptr) return kNotOpened;
  const int32_t result = Api_Load_Setup_File(name, 0);
  Api_Block_Fill();
  Api_Block_Apply(Api_Block());
  return result;
}

int32_t F_SetConfig(int32_t index, int32_t value) { return Api_Set_Config(index, value); }

int32_t F_GetConfig(int32_t index) { return Api_Get_Config(index); }

uint8_t F_GetReportMessageChar(int32_t index) { return Api_Report_Char(index); }

int32_t F_Get_Targets_Vcc(void) { return Api_Targets_Vcc(); }

int32_t F_Get_Device_Info(int32_t index) { return Api_Device_Info(index); }

// Destination 1: the sum of the code buffer's little-endian words at even
// addresses that hold a used byte, unused bytes counting as 0xFF.
int32_t F_Get_CodeCS(int32_t destination) {
  // Any other destination answers 0, which a caller cannot tell from a sum of 0.
  return destination == 1 ? static_cast<int32_t>(Api_Code_Checksum()) : 0;
}

// ---- code buffer -----------------------------------------------------------

int32_t F_Clr_Code_Buffer(void) {
  Api_Select_Device();
  Code_Clear_Main_Image();
  return 1;
}

int32_t F_Put_Byte_to_Code_Buffer(int32_t address, int32_t byte) {
  return Api_Store_Code_Byte(address, byte);
}

int32_t F_Get_Byte_from_Code_Buffer(int32_t address) {
  // The range test must come before the lookup. An unused byte answers -1, so it differs from a
  // stored 0xFF, which answers 255.
  if (!In_Image(address) || g_code.image.defined[address] == 0) return -1;
  return g_code.image.data[address];
}

// ---- dispatched operations --------------------------------------------------

int32_t F_AutoProgram(int32_t mode) { return Dispatch_Mode(1, mode); }
// The calls without a mode leave OperationMode as the last call with one set it.
int32_t F_Verify_Lock_Bits(void) { return Dispatch(2); }
int32_t F_Memory_Erase(int32_t mode) { return Dispatch_Mode(3, mode); }
int32_t F_Memory_Blank_Check(void) { return Dispatch(4); }
int32_t F_Memory_Write(int32_t mode) { return Dispatch_Mode(5, mode); }
int32_t F_Memory_Verify(int32_t mode) { return Dispatch_Mode(6, mode); }
int32_t F_Write_IEEE_Address(void) { return Dispatch(8); }
// Code 7, the memory read, is dispatched further down, since each build copies the data into its
// own read buffer.
int32_t F_Read_IEEE_Address(void) { return Dispatch(9); }
int32_t F_Write_Lock_Bits(void) { return Dispatch(10); }

// The gang build opens once and answers the mask of active lines. The single-target build runs the
// open routine twice, and the second run alone decides the answer.
int32_t F_Open_Target_Device(void) {
  if (Api_Edition().gang) return Dispatch(kOpOpenTarget);
  Dispatch(kOpOpenTarget);
  // The second run's report follows the first's.
  ApiOpCode = kOpOpenTarget;
  // Called directly and not through Dispatch, which would clear the first run's report and the
  // result flags.
  LastOperationResult = Run_Routine(kOpOpenTarget);
  return LastOperationResult;
}

// The gang mask is taken after the close, so it shows the lines still active then; 0 means none
// is.
int32_t F_Close_Target_Device(void) {
  Api_Close_Target();
  return Api_Edition().gang ? Active_Line_Mask() : 1;
}

// ---- direct target exports ---------------------------------------------------

int32_t F_Segment_Erase(int32_t address) { return Direct_Result(Api_Segment_Erase(address)); }

// The gang build passes the value on as it is; the single-target build reduces any nonzero value
// to 1.
int32_t F_Sectors_Blank_Check(int32_t start, int32_t stop) {
  const int32_t blank = Api_Sectors_Blank_Check(start, stop);
  return Api_Edition().gang ? blank : (blank != 0 ? 1 : 0);
}

int32_t F_Copy_Buffer_to_Flash(int32_t start, int32_t size) {
  // At least two bytes are required here, so a size of 1 is refused; the gang-buffer copy to flash
  // accepts it.
  if (!Range_Fits(start, size, kImageSize, 2)) return Failed("Writing data to memory .............");
  // The false selects the data buffer as the source; F_Copy_Gang_Buffer_to_Flash passes true for
  // the gang buffer.
  return Direct_Result(Api_Copy_To_Flash(start, size, false));
}

// Borrows the data buffer for a one-byte write: the byte is placed at the offset equal to its XRAM
// address, written with size 1, and the old content is put back.
int32_t F_Write_Byte_to_XRAM(int32_t address, int32_t byte) {
  if (!Range_Fits(address, 1, kXdataSize, 1)) return Failed("Writing byte to XRAM .........");
  const uint8_t saved = g_apiDataBuffer[address];
  g_apiDataBuffer[address] = static_cast<uint8_t>(byte);
  const int32_t r = Api_Write_Memory(true, address, 1, false, "Writing byte to XRAM .........");
  // Restored whatever the write gave, so that a later buffer copy still sends the byte the caller
  // had put there.
  g_apiDataBuffer[address] = saved;
  return Direct_Result(r);
}

// Same borrowing of the data buffer as in F_Write_Byte_to_XRAM, with addresses limited to 0 to
// 0xFF.
int32_t F_Write_Byte_to_direct_RAM(int32_t address, int32_t byte) {
  if (!Range_Fits(address, 1, kDirectSize, 1)) return Failed("Writing byte to direct RAM .........");
  const uint8_t saved = g_apiDataBuffer[address];
  g_apiDataBuffer[address] = static_cast<uint8_t>(byte);
  // The first argument picks the memory: false is direct RAM, true is XRAM.
  const int32_t r =
      Api_Write_Memory(false, address, 1, false, "Writing byte to direct RAM .........");
  g_apiDataBuffer[address] = saved;
  return Direct_Result(r);
}

// The start serves as both buffer offset and XRAM address, which is why Range_Fits holds the range
// to the smaller of the two sizes.
int32_t F_Copy_Buffer_to_XRAM(int32_t start, int32_t size) {
  if (!Range_Fits(start, size, kXdataSize, 1)) return Failed("Writing words to XRAM .........");
  return Direct_Result(Api_Write_Memory(true, start, size, false, "Writing words to XRAM ........."));
}

int32_t F_Copy_Buffer_to_direct_RAM(int32_t start, int32_t size) {
  if (!Range_Fits(start, size, kDirectSize, 1)) return Failed("Writing words to direct RAM .........");
  return Direct_Result(
      Api_Write_Memory(false, start, size, false, "Writing words to direct RAM ........."));
}

int32_t F_Set_PC_and_RUN(int32_t bank, int32_t address) {
  return Direct_Result(Api_Set_Pc_And_Run(bank, address));
}

#if defined(YQD_API_GANG)

// Targets count from 1 and their bytes lie side by side: target 3 at address 0x10 goes to 16 * 6 +
// 2 = 98.
int32_t F_Put_Byte_to_Gang_Buffer(int32_t target, int32_t address, int32_t byte) {
  if (target < 1 || target > kApiTargets || !In_Image(address)) return 0;
  g_apiGangWrite[address * kApiTargets + target - 1] = static_cast<uint8_t>(byte);
  // Target 1 is mirrored into the data buffer, from which the copies without gang data write.
  if (target == 1) g_apiDataBuffer[address] = static_cast<uint8_t>(byte);
  return 1;
}

// Reads the read buffer, not the one F_Put_Byte_to_Gang_Buffer fills, so a byte just put does not
// show here. A bad target or address gives 0, the same as a stored 0.
uint8_t F_Get_Byte_from_Gang_Buffer(int32_t target, int32_t address) {
  if (target < 1 || target > kApiTargets || !In_Image(address)) return 0;
  return g_apiGangRead[address * kApiTargets + target - 1];
}

int32_t F_Gang_Flash_Read(void) {
  const int32_t mask = Dispatch(7);
  // Copied whatever the mask says, so after a failed read the buffer holds what g_gangReadBack
  // holds then. Both must use the same interleaved layout and size.
  std::memcpy(g_apiGangRead, g_gangReadBack, sizeof g_apiGangRead);
  return mask;
}

int32_t F_Copy_Gang_Buffer_to_Flash(int32_t start, int32_t size) {
  if (!Range_Fits(start, size, kImageSize, 1)) return Failed("Writing Gang data to flash ........");
  return Direct_Result(Api_Copy_To_Flash(start, size, true));
}

int32_t F_Copy_Flash_to_Gang_Buffer(int32_t start, int32_t size) {
  // Reading flash needs at least two bytes, while the XRAM and direct RAM copies accept one.
  if (!Range_Fits(start, size, kImageSize, 2)) return Failed("Reading data from memory .........");
  return Direct_Result(Api_Copy_Flash_To_Buffer(start, size));
}

int32_t F_Copy_Gang_Buffer_to_XRAM(int32_t start, int32_t size) {
  if (!Range_Fits(start, size, kXdataSize, 1)) return Failed("Writing gang data to XRAM .........");
  return Direct_Result(
      Api_Write_Memory(true, start, size, true, "Writing gang data to XRAM ........."));
}

int32_t F_Copy_XRAM_to_Gang_Buffer(int32_t start, int32_t size) {
  if (!Range_Fits(start, size, kXdataSize, 1)) return Failed("Reading data from XRAM .........");
  return Direct_Result(Api_Read_Memory(true, start, size));
}

int32_t F_Copy_Gang_Buffer_to_direct_RAM(int32_t start, int32_t size) {
  if (!Range_Fits(start, size, kDirectSize, 1))
    return Failed("Writing gang data to direct RAM .........");
  return Direct_Result(
      Api_Write_Memory(false, start, size, true, "Writing gang data to direct RAM ........."));
}

int32_t F_Copy_direct_RAM_to_Gang_Buffer(int32_t start, int32_t size) {
  if (!Range_Fits(start, size, kDirectSize, 1)) return Failed("Reading data from direct RAM .........");
  return Direct_Result(Api_Read_Memory(false, start, size));
}

// The data go to the buffer (F_Get_MCU_Data_from_Buffer); the result is
// -1 whatever the copy gave.
int32_t F_Copy_MCU_Data_to_Buffer(int32_t type) {
  // Other types start no target call, and g_apiMcuData keeps its earlier values.
  if (type == 1 || type == 2) Api_Mcu_Data(type);
  return -1;
}

// Hands out the value stored by the last copy and does not read the target; the line must be
// active at the time of this call, or the answer is -1.
int32_t F_Get_MCU_Data_from_Buffer(int32_t target) {
  if (target < 1 || target > kApiTargets || Target_Line_Active(target - 1) == 0) return -1;
  return g_apiMcuData[target - 1];
}

// Built from the stored flags without running anything; a disabled target counts as not passed.
int32_t F_Get_Targets_Result(void) { return Api_Result_Mask(); }

int32_t F_Get_Active_Targets_Mask(void) { return Active_Mask(); }

// Stored for writing and also as the value read, so F_Get_IEEEAddr64_from_Gang_Buffer gives it
// back at once, until a read replaces it.
int32_t F_Put_IEEEAddr64_to_Gang_Buffer(int32_t target, uint32_t low, uint32_t high) {
  if (target < 1 || target > kApiTargets) return 0;
  // Widened before the shift, since shifting a 32-bit value by 32 is undefined. High 0x11223344
  // and low 0x55667788 give 0x1122334455667788.
  const uint64_t address = (static_cast<uint64_t>(high) << 32) | low;
  g_apiIeeeToWrite[target - 1] = address;
  g_apiIeeeRead[target - 1] = address;
  return 1;
}

uint64_t F_Get_IEEEAddr64_from_Gang_Buffer(int32_t target) {
  if (target < 1 || target > kApiTargets) return 0;
  return g_apiIeeeRead[target - 1];
}

int32_t F_Get_Lock_Bits(int32_t target) {
  if (target < 1 || target > kApiTargets || Target_Line_Active(target - 1) == 0) return -1;
  // The offset of 256 marks a valid answer apart from -1: lock bits 0x00 give 256 and 0xFF gives
  // 511.
  return 256 + g_apiLockBitsRead[target - 1];
}

#else  // the single-target build

// Fills the data buffer that the copies to the target write from; F_Get_Byte_from_Buffer looks in
// the separate read buffer.
int32_t F_Put_Byte_to_Buffer(int32_t address, int32_t byte) {
  if (!In_Image(address)) return 0;
  g_apiDataBuffer[address] = static_cast<uint8_t>(byte);
  return 1;
}

uint8_t F_Get_Byte_from_Buffer(int32_t address) {
  return In_Image(address) ? g_apiReadBuffer[address] : 0;
}

// Sets only the address to write. The getter below keeps giving the last address read, unlike in
// the gang build.
int32_t F_Put_IEEEAddr64_to_Buffer(uint32_t low, uint32_t high) {
  g_apiIeeeToWrite[0] = (static_cast<uint64_t>(high) << 32) | low;
  return 1;
}

uint64_t F_Get_IEEEAddr64_from_Buffer(void) { return g_apiIeeeRead[0]; }

int32_t F_Memory_Read(void) {
  const int32_t result = Dispatch(7);
  // The copy takes place even if the read failed, so the result must be checked before the buffer
  // is used.
  std::memcpy(g_apiReadBuffer, g_code.readBack, sizeof g_apiReadBuffer);
  return result;
}

int32_t F_Copy_Flash_to_Buffer(int32_t start, int32_t size) {
  if (!Range_Fits(start, size, kImageSize, 2)) return Failed("Reading data from memory .........");
  return Api_Copy_Flash_To_Buffer(start, size);
}

// A refused address answers -1 here but 0 in F_Read_Byte_from_direct_RAM, and neither adds a line
// to the report.
int32_t F_Read_Byte_from_XRAM(int32_t address) {
  if (!Range_Fits(address, 1, kXdataSize, 1)) return -1;
  return Api_Read_Memory_Byte(true, address);
}

int32_t F_Read_Byte_from_direct_RAM(int32_t address) {
  if (!Range_Fits(address, 1, kDirectSize, 1)) return 0;
  return Api_Read_Memory_Byte(false, address);
}

int32_t F_Copy_XRAM_to_Buffer(int32_t start, int32_t size) {
  if (!Range_Fits(start, size, kXdataSize, 1)) return Failed("Reading data from XRAM .........");
  return Api_Read_Memory(true, start, size);
}

int32_t F_Copy_direct_RAM_to_Buffer(int32_t start, int32_t size) {
  if (!Range_Fits(start, size, kDirectSize, 1)) return Failed("Reading data from direct RAM .........");
  return Api_Read_Memory(false, start, size);
}

// Reads and returns the value in one call, where the gang build splits this into a copy and a
// fetch per target. A wrong type or a result other than 1 gives -1.
int32_t F_Get_MCU_Data(int32_t type) {
  if (type != 1 && type != 2) return -1;
  return Api_Mcu_Data(type) == 1 ? g_apiMcuData[0] : -1;
}

int32_t F_Get_Lock_Bits(void) { return 1; }

#endif

// Finds an export by its number, or null for a number not in the build's list. The function comes
// back as a plain pointer, so the caller must cast it to the right signature before calling.
void* YQD_Export_By_Ordinal(int32_t ordinal) {
// Each list entry becomes one case, so two exports with the same number would stop the build as
// duplicate labels.
#define YQD_ORDINAL_CASE(name, number) \
  case number:                         \
    return reinterpret_cast<void*>(&name);
  switch (ordinal) {
    YQD_BUILD_EXPORTS(YQD_ORDINAL_CASE)
    default:
      return nullptr;
  }
#undef YQD_ORDINAL_CASE
}

}  // extern "C"

// The application object: loading records the host folder and the start
// values; every loaded copy has its own. The link is made ready at its
// first use (Api_Link_Ready): the engine's link is built after this runs.
__attribute__((constructor)) static void Api_Loaded() {
  Engine_Set_Edition(*Api_Edition().engine);
  Api_Device_Install();
  Api_Ops_Use(Api_Edition().gang);
  // g_hostFolder has init priority 101 and this constructor has none, so the string is already
  // built when it is assigned here.
  Api_Record_Host_Folder();
  Api_Setup_Start_Values();
  Api_Select_Device();
  Code_Clear_Main_Image();
  Api_Report_Clear();
}
