// The adapter list: enumeration of the adapters on the link, their entries,
// opening one by list index and finding the selected one again.
#include <cstring>

#include "engine/adapter/adapter.h"
#include "engine/link/link.h"
#include "protocol/adapter_identity.h"

const int32_t g_supportedAdapterTypes[] = {4, 5, 6, 7, 8, -1};

namespace {

// A slot of the newer adapters' own interface that carries a serial number.
bool IsNewerSlot(const LinkAdapterSlot& slot) {
  return slot.deviceId < 0x100 && slot.serial != 0;
}

int SlotType(const LinkAdapterSlot& slot) {
  return slot.model == protocol::kModelType8 ? 8 : 7;
}

bool SerialTextMatches() {
  return g_link.serialText[0] != 0 && std::strncmp(g_link.serialText, g_link.rememberedSerialText,
                                                   sizeof g_link.serialText) == 0;
}

int32_t Verified() {
  std::memcpy(g_link.rememberedSerialText, g_link.serialText, sizeof g_link.serialText);
  return 1;
}

// Takes the open adapter at list index i into use: probe, base firmware,
// its entry and a new identity block.
int32_t TakeInUse(int32_t i) {
  if (!Adapter_Probe_Hw_Version()) return 0;
  g_adapterList[i].present = 1;
  g_selectedAdapter = i;
  Adapter_Load_Base_Firmware();
  Adapter_Fill_Entry(i);
  Adapter_Set_Model_Name(i);
  Adapter_Build_Info_Block(i);
  Adapter_Write_Info_Block();
  return 1;
}

}  // namespace

void Adapter_Reset_Entry(int32_t i) {
  if (i < 0 || i >= kAdapterListSize) return;
  g_adapterList[i] = AdapterEntry{};
}

void Adapter_Fill_Entry(int32_t i) {
  AdapterEntry& e = g_adapterList[i];
  e.serial = Adapter_Read_Serial(0);
  e.type = g_adapterType;
  e.modelByte = g_adapterInfoBytes[protocol::kInfoModelByte];
}

void Adapter_Set_Model_Name(int32_t i) {
  AdapterEntry& e = g_adapterList[i];
  std::strncpy(e.modelName, Adapter_Model_Name(e.type), sizeof e.modelName - 1);
  e.modelName[sizeof e.modelName - 1] = 0;
}

int32_t Adapter_Refresh_Entry(int32_t i) {
  Adapter_Reset_Entry(i);
  AdapterEntry& e = g_adapterList[i];
  if (Link_Is_Newer()) {
    const LinkAdapterSlot& slot = g_link.slots[i];
    e.serial = slot.serial;
    e.type = SlotType(slot);
    e.modelByte = 1;
  } else {
    const int32_t serial = Adapter_Read_Info_Block();
    if (serial < protocol::kSerialFirst || serial > protocol::kSerialLast) return 0;
    e.serial = serial;
    e.type = g_adapterType;
    e.modelByte = g_adapterInfoBlock.bytes[5];
  }
  Adapter_Set_Model_Name(i);
  e.present = 1;
  return 1;
}

int32_t Adapter_Open_Index(int32_t i) {
  Link_New_Packet();
  if (i < 0 || i >= kAdapterListSize) i = 0;
  Adapter_Reset_Entry(i);
  if (Link_Select_Adapter(i) != 1) return 0;
  return TakeInUse(i);
}

int32_t Adapter_Enumerate() {
  Link_New_Packet();
  g_selectedAdapter = 0;
  for (int i = 0; i < kAdapterListSize; ++i) Adapter_Reset_Entry(i);
  int count = Link_Open_Adapter(-1);
  count = count < 1 ? 1 : count > kAdapterListSize ? kAdapterListSize : count;
  int counted = 0;
  for (int i = 0; i < count; ++i) {
    Adapter_Reset_Entry(i);
    // Each slot is probed afresh: the previous adapter's generation must
    // not carry over into this one.
    g_link.hwVersion = 0;
    if (Link_Select_Adapter(i) != 1) continue;
    const LinkAdapterSlot& slot = g_link.slots[i];
    if (IsNewerSlot(slot)) {
      AdapterEntry& e = g_adapterList[i];
      e.present = 1;
      e.serial = slot.serial;
      e.type = SlotType(slot);
      e.modelByte = 1;
      g_link.hwVersion = e.type == 8 ? 21 : 17;
    }
    if (Adapter_Refresh_Entry(i) && g_adapterList[i].modelByte != 0) {
      g_selectedAdapter = i;
      ++counted;
      continue;
    }
    // No identity block, or one without a model byte.
    if (TakeInUse(i)) ++counted;
  }
  return counted;
}

int32_t Adapter_Verify_Selected() {
  if (SerialTextMatches()) return Verified();
  for (int attempt = 0; attempt < 3; ++attempt) {
    Link_Open_Adapter(g_selectedAdapter);
    if (g_link.serialText[0]) break;
  }
  if (SerialTextMatches()) return Verified();
  Adapter_Open_Index(g_selectedAdapter);
  if (SerialTextMatches()) return Verified();
  Adapter_Enumerate();
  for (int j = 0; j < kAdapterListSize; ++j) {
    g_link.hwVersion = 0;
    if (Link_Select_Adapter(j) != 1) continue;
    if (!SerialTextMatches()) continue;
    g_selectedAdapter = j;
    // The adapter found may be of another generation than the last one
    // the enumeration looked at.
    if (!Adapter_Probe_Hw_Version()) return 0;
    return Verified();
  }
  return 0;
}
