#include "debuglib/hil_adapter.h"

#include <cctype>
#include <cstring>

#include "debuglib/hil_debug.h"
#include "debuglib/hil_session.h"
#include "engine/adapter/adapter.h"
#include "engine/adapter/supply.h"
#include "engine/link/link_profile.h"
#include "engine/setup/edition.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/power.h"
#include "protocol/opcodes.h"

LinkProfile Hil_Link_Profile() {
  LinkProfile p = Link_Library_Profile();
  p.auxSyncRunAcrossTries = true;
  return p;
}

void Hil_Link_Setup() {
  Engine_Set_Edition(kDebugLibraryEdition);
  Link_Construct();
  g_link.profile = Hil_Link_Profile();
}

int32_t Hil_Serial_Of_Text(const char* text) {
  if (text == nullptr) return 0;
  const size_t length = std::strlen(text);
  if (length < 8) return 0;
  size_t first = 0;
  size_t last = length;
  while (first < last && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
  while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) --last;
  if (first == last || last - first > 9) return -1;
  int32_t serial = 0;
  for (size_t i = first; i < last; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return -1;
    serial = serial * 10 + (text[i] - '0');
  }
  return serial;
}

bool Hil_Sent() {
  return g_link.openFlag != 0 && g_link.sendFailed == 0;
}

bool Hil_Flush_Sent() {
  Link_Flush(kFlushNow);
  return Hil_Sent();
}

void Hil_Port_Setup() {
  Adapter_Init_Port(kAdapterPins, kHilEntryRules.resetLine);
}

// Not the engine's pin release: the API library's lines (attach in place
// of the second detach, the second supply and the release state untouched).
void Hil_Release_Lines() {
  Link_Add_Command({protocol::ADP_DEBUG_DETACH_1, protocol::ADP_DEBUG_ATTACH_1,
                    protocol::ADP_IO_E_LOW, protocol::ADP_IO_A_LOW, protocol::ADP_IO_B_LOW,
                    protocol::ADP_DEBUG_CLOCK_LOW, protocol::ADP_IO_F_HIGH, protocol::ADP_IO_C_HIGH,
                    protocol::ADP_IO_D_HIGH});
  Link_Flush(kFlushNow);
}

namespace {

// One try of the open: the adapter at list index i answers its hardware
// probe and runs the firmware of its model and the mode.
bool TakeAdapter(int i) {
  if (Link_Select_Adapter(i) != 1) return false;
  // The firmware check finds the adapter again by its USB serial text.
  Link_Serial_Text(g_link.rememberedSerialText);
  if (!Adapter_Probe_Hw_Version()) return false;
  g_selectedAdapter = i;
  if (Adapter_Detect_Model() == 0) return false;
  g_setup.SoCSpeedIndex = g_hil.firmwareMode == 2 ? 2 : 0;
  if (Adapter_Check_Firmware() != 1) return false;
  Hil_Port_Setup();
  return Hil_Sent();
}

}  // namespace

int Hil_Open(const char* serialText) {
  g_hil.opened = false;
  const int32_t wanted = Hil_Serial_Of_Text(serialText);
  Link_New_Packet();
  const int32_t count = Adapter_Enumerate();
  int chosen = -1;
  for (int i = 0; i < kAdapterListSize && chosen < 0; ++i) {
    if (!g_adapterList[i].present) continue;
    if (wanted == 0 || (wanted > 0 && g_adapterList[i].serial == wanted)) chosen = i;
  }
  g_selectedAdapter = 0;
  if (chosen < 0) return count > 0 ? 2 : 0;
  bool taken = false;
  for (int attempt = 0; attempt < 2 && !taken; ++attempt) taken = TakeAdapter(chosen);
  if (!taken) return 0;
  Link_Add_Command({protocol::ADP_PORT_INIT});
  Hil_Set_Vcc(0);
  Link_Serial_Text(g_hil.usbSerial);
  g_hil.opened = true;
  return 1;
}

// Not the engine's supply setting: the level and the switch go out in
// packets of their own, the level by its code on every adapter.
void Hil_Set_Vcc(int millivolts) {
  const bool on = millivolts >= 1000;
  if (on) millivolts = millivolts < 1600 ? 1600 : millivolts > 3600 ? 3600 : millivolts;
  const int code = Adapter_Vcc_Level_Code(g_adapterType, on ? millivolts : 0);
  const AdapterVccCommand command = Adapter_Vcc_Code_Command(g_link.hwVersion, g_adapterType, code);
  Link_Add_Command({command.opcode, command.operand});
  Link_Flush(kFlushNow);
  Link_Add_Command({on ? protocol::ADP_SUPPLY_ON : protocol::ADP_SUPPLY_OFF});
  Link_Flush(kFlushNow);
  g_vccMillivolts = on ? millivolts : 0;
}

int Hil_Measure_Vcc() {
  int32_t second = 0;
  int32_t target = 0;
  if (!g_link.openFlag) return -1;
  if (Adapter_Measure_Target(protocol::ADP_SAMPLE, &second, &target) != 1) return -1;
  return target * 10;
}
