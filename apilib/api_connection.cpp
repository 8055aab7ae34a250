#include "apilib/api_connection.h"

#include <cstdio>
#include <cstring>

#include "apilib/api_edition.h"
#include "apilib/report.h"
#include "engine/adapter/adapter.h"
#include "engine/adapter/supply.h"
#include "engine/link/link.h"
#include "engine/link/link_profile.h"
#include "engine/target/power.h"
#include "engine/usb/cyusb.h"
#include "gang/engine/gang_firmware.h"
#include "protocol/opcodes.h"

int32_t g_apiPosition = 0;

namespace {

bool g_linkReady = false;

// Opens the device at a position; 1 when an adapter of the vendor is open
// there. The device list is taken afresh, so adapters plugged in since
// count.
int32_t Open_Position(int32_t position) {
  Link_Open_Adapter(-1);
  Link_New_Packet();
  return Link_Open_Adapter(position) == 1 ? 1 : 0;
}

// The firmware of the edition; 1 only when the adapter then reports the
// id that was loaded.
int32_t Load_Firmware() {
  return Api_Edition().gang ? Adapter_Load_Firmware_Gang() : Adapter_Load_Firmware();
}

void Remember_Adapter(int32_t position) {
  char serial[sizeof g_link.serialText] = {};
  Link_Serial_Text(serial);
  std::memcpy(g_link.rememberedSerialText, serial, sizeof serial);
  g_apiPosition = position;
  g_selectedAdapter = position;
}

}  // namespace

void Api_Link_Ready() {
  if (g_linkReady) return;
  g_linkReady = true;
  g_link.profile = Link_Library_Profile();
  // Built after the link, so destroyed before it: the adapter is given back
  // when this copy is unloaded, or at the end of the process, while the
  // link is still there. A static's destructor belongs to its own library
  // copy wherever the process's exit handlers are kept; a function given
  // to atexit need not (the ThreadSanitizer runtime keeps it for the
  // process's end, after the copy has gone).
  static const struct ReleaseAtUnload {
    ~ReleaseAtUnload() { Api_Release_Adapter(); }
  } release;
  (void)release;
}

int32_t Api_Check_Access(int32_t n) {
  if (n < 1 || n > kApiPositions) return 0;
  Api_Link_Ready();
  const int32_t position = n - 1;
  g_apiPosition = position;
  if (Open_Position(position) != 1 || Adapter_Probe_Hw_Version() != 1) return 0;
  Adapter_Load_Base_Firmware();
  g_adapterIdentity = AdapterIdentity{};
  Adapter_Identify();
  return g_adapterIdentity.serial;
}

int32_t Api_Read_Serial() {
  Api_Link_Ready();
  if (!g_link.openFlag) return 0;
  Link_New_Packet();
  return Adapter_Read_Info_Block();
}

int32_t Api_Connect() {
  Api_Link_Ready();
  Link_New_Packet();
  Api_Report_Append("Connecting Programming Adapter ...");
  int32_t connected = 0;
  for (int attempt = 0; attempt < 2 && connected == 0; ++attempt) {
    if (Open_Position(g_apiPosition) != 1 || Adapter_Probe_Hw_Version() != 1) continue;
    if (Load_Firmware() != 1) continue;
    g_adapterIdentity = AdapterIdentity{};
    Adapter_Identify();
    Remember_Adapter(g_apiPosition);
    Adapter_Init_Port();
    connected = 1;
  }
  Api_Report_Append(connected ? "...\t done\r\n" : "...\t failed\r\n");
  Api_Report_Append("\r\n");
  if (!connected) return 4;
  char line[40];
  std::snprintf(line, sizeof line, "Adapter SN: %8.8li\r\n",
                static_cast<long>(g_adapterIdentity.serial));
  Api_Report_Append(line);
  return 1;
}

int32_t Api_Targets_Vcc() {
  Api_Link_Ready();
  if (!g_link.openFlag) return -1;
  int32_t second = 0;
  int32_t target = 0;
  if (Adapter_Measure_Target(protocol::ADP_SAMPLE, &second, &target) != 1) return -1;
  g_targetVoltage10mV = target;
  g_secondVoltage10mV = second;
  return target * 10;
}

void Api_Release_Adapter() {
  if (!g_linkReady) return;
  if (g_link.cyUsb && g_link.cyUsb->HasDevice()) g_link.cyUsb->Device().Reset();
  Link_Close();
  g_link.hwVersion = 0;
  g_adapterFirmware.confirmed = 0;
}
