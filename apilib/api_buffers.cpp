/*
 * Works out the figures the target operations need from the code buffer and the stored settings,
 * bringing a setting into range at its use and leaving the stored value as it was. Masks come
 * first: the expected sum is taken over what the mask build left behind, while the code checksum
 * needs only the buffer.
 */
#include "apilib/api_buffers.h"

#include <algorithm>

#include "apilib/api_device.h"
#include "engine/adapter/adapter_codes.h"
#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/setup/setup_keys.h"

namespace {

constexpr int32_t kIeeeBytes = 8;
constexpr int32_t kLockBytes = 16;
constexpr int32_t kRangeResult = 16;
constexpr int32_t kLowestVccMv = 2100;  // supply level of index 0
constexpr int32_t kVccStepMv = 200;
constexpr int32_t kHighestVccIndex = 7;
constexpr int32_t kDacAdapterType = 4;  // any older type but 6 takes the DAC codes

}  // namespace

int32_t Api_Build_Masks(int32_t autoProgram) {
  Api_Select_Device();
  return Code_Build_Masks(autoProgram != 0 ? 1 : 0, 0);
}

void Api_Build_Read_Mask(int32_t all) {
  Api_Select_Device();
  Code_Build_Read_Mask(all);
}

uint32_t Api_Expected_Sum() {
  Code_Word_Sum_Verify_Mask();
  return g_code.expectedSum;
}

uint32_t Api_Code_Checksum() {
  return Code_Word_Sum(g_code.image.data, g_code.image.defined, 0, kTopAddress);
}

int32_t Api_Lock_Bytes(uint8_t bytes[16], int32_t* zeroBits) {
  int32_t count = 0;
  const int32_t result = Code_Build_Lock_Bytes(&count, bytes);
  if (zeroBits != nullptr) *zeroBits = count;
  return result;
}

int32_t Api_Ieee_Location() {
  return Code_Ieee_Location(0);
}

int32_t Api_Ieee_Location_Check() {
  // The sums run in 64 bits so a huge stored address cannot wrap past the tests. With a flash end
  // of 0x7FFF on a newer chip, last may reach 0x7FEF, so first may be 0x7FE8 at most.
  const int64_t first = Api_Ieee_Location();
  const int64_t last = first + kIeeeBytes - 1;
  if (first < g_flashStart || last > g_flashEnd) return kRangeResult;
  if (g_newGeneration != 0 && last > int64_t{g_flashEnd} - kLockBytes) return kRangeResult;
  return 1;
}

int32_t Api_Retain_Size() {
  if (g_setup.RetainStartAddr < 0 || g_setup.RetainStopAddr < 0) return 0;
  return Code_Retain_Size();
}

int32_t Api_Vcc_Index() {
  return std::clamp(g_setup.VccIndex, 0, kHighestVccIndex);
}

int32_t Api_Vcc_Code() {
  // Index 3 asks for the code of 2100 + 3 * 200 = 2700 mV.
  return Adapter_Vcc_Level_Code(kDacAdapterType, kLowestVccMv + kVccStepMv * Api_Vcc_Index());
}

int32_t Api_Run_Time_Seconds() {
  return std::clamp(g_setup.ApplProgramRunTime, 0, kApiLongestRunTime);
}
