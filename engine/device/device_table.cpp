#include "engine/device/device_table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/setup/setup_keys.h"
#include "engine/util/files.h"

// name, family, flash start, flash size, RAM start, RAM size, information
// area address and size, IEEE offset and size, flash word, page, lock unit,
// reserved, newer generation, chip ID, match name.
const DeviceRecord g_deviceTable[kDeviceCount + 1] = {
    {"CC1010", 2, 0x0, 0x8000, 0x0000, 2048, 0, 0, 0, 0, 1, 128, 512, 4, 0, 0x95, "CC1010"},
    {"CC1110F8", 1, 0x0, 0x2000, 0xF000, 1024, 0, 0, 0, 0, 2, 1024, 512, 4, 0, 0x1, "CC1110F8"},
    {"CC1110F16", 1, 0x0, 0x4000, 0xF000, 2048, 0, 0, 0, 0, 2, 1024, 512, 4, 0, 0x1, "CC1110F16"},
    {"CC1110F32", 1, 0x0, 0x8000, 0xF000, 4096, 0, 0, 0, 0, 2, 1024, 512, 4, 0, 0x1, "CC1110F32"},
    {"CC2430F32", 1, 0x0, 0x8000, 0xF000, 4096, 0, 0, 0, 0, 4, 2048, 2048, 4, 0, 0x85, "CC2430F32"},
    {"CC2430F64", 1, 0x0, 0x10000, 0xF000, 4096, 0, 0, 0, 0, 4, 2048, 2048, 4, 0, 0x85,
     "CC2430F64"},
    {"CC2430F128", 1, 0x0, 0x20000, 0xE000, 8192, 0, 0, 0, 0, 4, 2048, 2048, 4, 0, 0x85,
     "CC2430F128"},
    {"CC2431F32", 1, 0x0, 0x8000, 0xF000, 4096, 0, 0, 0, 0, 4, 2048, 2048, 4, 0, 0x89, "CC2431F32"},
    {"CC2431F64", 1, 0x0, 0x10000, 0xF000, 4096, 0, 0, 0, 0, 4, 2048, 2048, 4, 0, 0x89,
     "CC2431F64"},
    {"CC2431F128", 1, 0x0, 0x20000, 0xE000, 8192, 0, 0, 0, 0, 4, 2048, 2048, 4, 0, 0x89,
     "CC2431F128"},
    {"CC2510F8", 1, 0x0, 0x2000, 0xF000, 1024, 0, 0, 0, 0, 2, 1024, 512, 4, 0, 0x81, "CC2510F8"},
    {"CC2510F16", 1, 0x0, 0x4000, 0xF000, 2048, 0, 0, 0, 0, 2, 1024, 512, 4, 0, 0x81, "CC2510F16"},
    {"CC2510F32", 1, 0x0, 0x8000, 0xF000, 4096, 0, 0, 0, 0, 2, 1024, 512, 4, 0, 0x81, "CC2510F32"},
    {"CC2511F8", 1, 0x0, 0x2000, 0xF000, 1024, 0, 0, 0, 0, 2, 1024, 512, 4, 0, 0x91, "CC2511F8"},
    {"CC2511F16", 1, 0x0, 0x4000, 0xF000, 2048, 0, 0, 0, 0, 2, 1024, 512, 4, 0, 0x91, "CC2511F16"},
    {"CC2511F32", 1, 0x0, 0x8000, 0xF000, 4096, 0, 0, 0, 0, 2, 1024, 512, 4, 0, 0x91, "CC2511F32"},
    {"CC1111F8", 1, 0x0, 0x2000, 0xF000, 1024, 0, 0, 0, 0, 2, 1024, 512, 4, 0, 0x11, "CC1111F8"},
    {"CC1111F16", 1, 0x0, 0x4000, 0xF000, 2048, 0, 0, 0, 0, 2, 1024, 512, 4, 0, 0x11, "CC1111F16"},
    {"CC1111F32", 1, 0x0, 0x8000, 0xF000, 4096, 0, 0, 0, 0, 2, 1024, 512, 4, 0, 0x11, "CC1111F32"},
    {"RC11xx-8kB", 1, 0x0, 0x2000, 0xF000, 1024, 0, 0, 0, 0, 2, 1024, 512, 4, 0, 0x1, "CC1110F8"},
    {"RC11xx-16kB", 1, 0x0, 0x4000, 0xF000, 2048, 0, 0, 0, 0, 2, 1024, 512, 4, 0, 0x1, "CC1110F16"},
    {"RC11xx-32kB", 1, 0x0, 0x8000, 0xF000, 4096, 0, 0, 0, 0, 2, 1024, 512, 4, 0, 0x1, "CC1110F32"},
    {"RC2300", 1, 0x0, 0x20000, 0xE000, 8192, 0, 0, 0, 0, 4, 2048, 2048, 4, 0, 0x85, "CC2430F128"},
    {"CC2530F32", 1, 0x0, 0x8000, 0x8000, 8192, 0x7800, 2048, 12, 8, 4, 2048, 2048, 4, 1, 0xA5,
     "CC2530F32"},
    {"CC2530F64", 1, 0x0, 0x10000, 0x8000, 8192, 0x7800, 2048, 12, 8, 4, 2048, 2048, 4, 1, 0xA5,
     "CC2530F64"},
    {"CC2530F128", 1, 0x0, 0x20000, 0x8000, 8192, 0x7800, 2048, 12, 8, 4, 2048, 2048, 4, 1, 0xA5,
     "CC2530F128"},
    {"CC2530F256", 1, 0x0, 0x40000, 0x8000, 8192, 0x7800, 2048, 12, 8, 4, 2048, 2048, 4, 1, 0xA5,
     "CC2530F256"},
    {"CC2531F256", 1, 0x0, 0x40000, 0x8000, 8192, 0x7800, 2048, 12, 8, 4, 2048, 2048, 4, 1, 0xB5,
     "CC2531F256"},
    {"CC2533F32", 1, 0x0, 0x8000, 0x8000, 4096, 0x7800, 2048, 12, 8, 4, 1024, 1024, 4, 1, 0x95,
     "CC2533F32"},
    {"CC2533F64", 1, 0x0, 0x10000, 0x8000, 4096, 0x7800, 2048, 12, 8, 4, 1024, 1024, 4, 1, 0x95,
     "CC2533F64"},
    {"CC2533F96", 1, 0x0, 0x18000, 0x8000, 6144, 0x7800, 2048, 12, 8, 4, 1024, 1024, 4, 1, 0x95,
     "CC2533F96"},
    {"CC2540F256", 1, 0x0, 0x40000, 0x8000, 8192, 0x7800, 2048, 14, 6, 4, 2048, 2048, 4, 1, 0x8D,
     "CC2540F256"},
    {"CC2540F128", 1, 0x0, 0x20000, 0x8000, 8192, 0x7800, 2048, 14, 6, 4, 2048, 2048, 4, 1, 0x8D,
     "CC2540F128"},
    {"CC2534F64", 1, 0x0, 0x10000, 0x8000, 4096, 0x7800, 2048, 12, 8, 4, 1024, 1024, 4, 1, 0x34,
     "CC2534F64"},
    {"CC2541F256", 1, 0x0, 0x40000, 0x8000, 8192, 0x7800, 2048, 14, 6, 4, 2048, 2048, 4, 1, 0x41,
     "CC2541F256"},
    {"CC2541F128", 1, 0x0, 0x20000, 0x8000, 8192, 0x7800, 2048, 14, 6, 4, 2048, 2048, 4, 1, 0x41,
     "CC2541F128"},
    {"CC2543", 1, 0x0, 0x8000, 0x8000, 1024, 0x7800, 2048, 0, 0, 4, 1024, 1024, 4, 1, 0x43,
     "CC2543"},
    {"CC2544", 1, 0x0, 0x8000, 0x8000, 2048, 0x7800, 2048, 0, 0, 4, 1024, 1024, 4, 1, 0x44,
     "CC2544"},
    {"CC2545", 1, 0x0, 0x8000, 0x8000, 1024, 0x7800, 2048, 0, 0, 4, 1024, 1024, 4, 1, 0x45,
     "CC2545"},
    {"CC8520", 3, 0x8000, 0x8000, 0x1000, 28672, 0, 0, 0, 0, 4, 1024, 0, 0, 0, 0x8520, "CC8520"},
    {"CC8521", 3, 0x8000, 0x8000, 0x1000, 28672, 0, 0, 0, 0, 4, 1024, 0, 0, 0, 0x8521, "CC8521"},
    {"CC8530", 3, 0x8000, 0x8000, 0x1000, 28672, 0, 0, 0, 0, 4, 1024, 0, 0, 0, 0x8530, "CC8530"},
    {"CC8531", 3, 0x8000, 0x8000, 0x1000, 28672, 0, 0, 0, 0, 4, 1024, 0, 0, 0, 0x8531, "CC8531"},
    {"", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, ""},
};

int32_t g_targetFamily = 0;
int32_t g_flashStart = 0;
int32_t g_flashEnd = 0;
int32_t g_pageSize = 2048;
int32_t g_flashWordSize = 0;
int32_t g_ramSize = 0;
int32_t g_lockUnit = 0;
int32_t g_infoAddr = 0;
int32_t g_infoSize = 0;
int32_t g_ieeeOffset = 0;
int32_t g_ieeeSize = 0;
int32_t g_newGeneration = 0;
int32_t g_lockLocation = 0;
int32_t g_lockGroups = 0;
char g_targetName[17] = "";

SelectedDevice g_selectedDevice = {};

char g_chipIdText[32] = "";
int32_t g_chipIdRead = 0;
int32_t g_lastIdWord = 0;
int32_t g_chipMatch = 0;

int32_t g_ramLoadAddr = 0xF000;
int32_t g_ramRunAddr = 0xF000;

int32_t g_deviceListLoaded = 0;

const IeeeOptionRow g_ieeeOptions[kIeeeOptionCount] = {
    {3, 0, "Autoprogram -> Disable"},
    {3, 1, "Manual -> Write new IEEE address if flash is blank"},
    {3, 2, "Manual -> Retain Code and write IEEE address"},
    {1, 3, "Autoprogram -> Enforce BLANK flash in IEEE location"},
    {1, 4, "Autoprogram -> Retain IEEE address"},
    {1, 5, "Autoprogram -> Assign and write IEEE address"},
    {1, 6, "Autoprogram -> Write IEEE address from the file"},
};

namespace {

constexpr int32_t kTopAddress = 0x3FFFF;
constexpr size_t kNameWord = 16;

bool IsWordEnd(char c) {
  return c == 0 || c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The first word of `text`, at most 16 characters.
std::string FirstWord(const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  std::string word;
  while (!IsWordEnd(*text) && word.size() < kNameWord) word += *text++;
  return word;
}

bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

void SetTargetName(const char* name, int32_t flashSize) {
  std::string word = flashSize > 9 ? FirstWord(name) : std::string();
  std::snprintf(g_targetName, sizeof g_targetName, "%s", word.c_str());
}

int32_t LockGroups(const DeviceRecord& r) {
  int32_t groups = 0;
  if (r.pageSize <= 128) {
    groups = r.flashSize / 16384;
  } else {
    groups = r.flashSize / r.pageSize / 8;
  }
  return std::min(groups, 16);
}

// The memory-map fields that a record gives the target, and the values
// that follow from them.
void SetTargetMap(const DeviceRecord& r, const char* name) {
  g_flashStart = r.flashStart;
  g_flashEnd = std::min(r.flashStart + r.flashSize - 1, kTopAddress);
  g_pageSize = std::min(r.pageSize, 2048);
  g_flashWordSize = r.flashWordSize;
  g_ramSize = r.ramSize;
  g_lockUnit = r.lockUnit;
  g_infoAddr = r.infoAddr;
  g_infoSize = r.infoSize;
  g_ieeeOffset = r.ieeeOffset;
  g_ieeeSize = std::min(r.ieeeSize, 8);
  g_newGeneration = r.newGeneration;
  g_lockLocation = g_flashEnd - 15;
  g_lockGroups = LockGroups(r);
  SetTargetName(name, r.flashSize);
}

}  // namespace

const DeviceRecord* Devtable_Record(int32_t index) {
  if (index < 0 || index >= kDeviceCount) return nullptr;
  return &g_deviceTable[index];
}

int32_t Devtable_Apply_Target() {
  const DeviceRecord* r = Devtable_Record(SelectedProcessorIndex);
  if (r == nullptr) return 0;
  g_targetFamily = r->family;
  SetTargetMap(*r, r->name);
  return g_lockGroups;
}

int32_t Devtable_Select() {
  const DeviceRecord* r = Devtable_Record(SelectedProcessorIndex);
  if (r == nullptr) return 0;
  g_selectedDevice.start = r->flashStart;
  g_selectedDevice.end = r->flashStart + r->flashSize - 1;
  g_selectedDevice.size = r->flashSize;
  g_selectedDevice.pageSize = r->pageSize;
  g_selectedDevice.flashWordSize = r->flashWordSize;
  g_selectedDevice.chipId = r->chipId;
  std::memcpy(g_selectedDevice.name, r->name, sizeof g_selectedDevice.name);
  g_targetFamily = r->family;
  return Devtable_Apply_Target();
}

int32_t Devtable_Find_By_Name(const char* text) {
  if (text == nullptr) return -1;
  std::string wanted = FirstWord(text);
  if (wanted.empty()) return -1;
  for (int32_t i = 0; g_deviceTable[i].flashSize != 0; ++i) {
    if (EqualNoCase(wanted, FirstWord(g_deviceTable[i].name))) {
      SelectedProcessorIndex = i;
      return i;
    }
  }
  return -1;
}

int32_t Devtable_Set_Generation(int32_t chip) {
  g_newGeneration = 0;
  g_ramLoadAddr = 0xF000;
  g_ramRunAddr = 0xF000;
  for (int32_t i = 0; g_deviceTable[i].flashSize != 0; ++i) {
    // The CC1010 reports the ID of the CC2533: once a device past the
    // first records is selected, the first two records are passed over.
    if (chip == 0x95 && SelectedProcessorIndex > 2 && i < 2) continue;
    const DeviceRecord& r = g_deviceTable[i];
    if (r.chipId != chip) continue;
    g_newGeneration = r.newGeneration;
    if (r.newGeneration != 0) {
      g_ramLoadAddr = 0x0000;
      g_ramRunAddr = 0x8000;
    }
    return 1;
  }
  return 0;
}

int32_t Devtable_Range_In_Flash(int32_t useTarget, int32_t addr, int32_t len) {
  if (len <= 0) return 0;
  int64_t start = useTarget ? g_flashStart : g_selectedDevice.start;
  int64_t end = useTarget ? g_flashEnd : g_selectedDevice.end;
  auto inside = [&](int64_t a) { return a >= start && a <= end; };
  int64_t first = addr;
  int64_t last = first + len - 1;
  return inside(first) || inside(last) ? 1 : 0;
}

int32_t Devtable_Match_Chip(int32_t id, int32_t ram, int32_t flash) {
  g_chipMatch = 1;
  g_flashStart = 0;
  g_ramSize = ram;
  g_flashEnd = 0x1FFF;
  g_flashWordSize = 2;
  g_pageSize = 1024;
  g_infoAddr = 0;
  g_infoSize = 0;
  g_ieeeOffset = 0;
  g_ieeeSize = 0;

  const DeviceRecord* selected = Devtable_Record(SelectedProcessorIndex);
  int32_t family = selected != nullptr ? selected->family : g_targetFamily;
  int32_t chip = 0;
  if (family == kFamilyBoot) {
    std::snprintf(g_chipIdText, sizeof g_chipIdText, "0x%4.4X", static_cast<unsigned>(id & 0xFFFF));
    chip = id;
  } else {
    std::snprintf(g_chipIdText, sizeof g_chipIdText, "0x%2.2X  0x%2.2X",
                  static_cast<unsigned>((id >> 8) & 0xFF), static_cast<unsigned>(id & 0xFF));
    chip = id >> 8;
    g_lastIdWord = id;
  }
  g_chipIdRead = chip;

  bool ramKnown = ram > 0;
  bool flashKnown = flash > 0;
  if (selected != nullptr && selected->chipId == chip) {
    bool fits = !ramKnown || (!flashKnown && (ram == selected->ramSize || chip == 0x81)) ||
                (ram == selected->ramSize && flash == selected->flashSize);
    if (fits) {
      Devtable_Apply_Target();
      g_chipMatch = 1;
      return 1;
    }
  }

  const DeviceRecord* best = nullptr;
  int32_t bestFlash = 256;
  for (int32_t i = 0; g_deviceTable[i].flashSize != 0; ++i) {
    const DeviceRecord& r = g_deviceTable[i];
    if (r.chipId != chip) continue;
    if (ramKnown && ram != r.ramSize) continue;
    if (flashKnown && flash != r.flashSize) continue;
    if (r.flashSize < bestFlash) continue;
    best = &r;
    bestFlash = r.flashSize;
  }
  if (best == nullptr) {
    // No record describes this chip: it is not a match, whatever the preset.
    g_chipMatch = 0;
    return 0;
  }
  SetTargetMap(*best, best->matchName);
  if (SelectedProcessorIndex != 0) g_chipMatch = 0;
  return 1;
}

int32_t Devtable_Load_List_File() {
  g_deviceListLoaded = 1;
  return 1;
}

std::string Devtable_List_Text() {
  std::string text =
      "List of supported CCxx microcontrollers.\r\n"
      "Index - used in the Multi-YQD API-DLL \r\n\r\n"
      "--------------------------------\r\n"
      "Index,  MCU Name\r\n"
      "--------------------------------\r\n";
  char line[64];
  for (int32_t i = 1; g_deviceTable[i].flashSize != 0; ++i) {
    std::snprintf(line, sizeof line, "%3.1i  -  %s \r\n", i, g_deviceTable[i].name);
    text += line;
  }
  return text;
}

int32_t Devtable_Show_List() {
  return Write_Public_Text_And_Open(Devtable_List_Text(), "MSPlist.txt") ? 1 : 0;
}

int32_t Ieee_Option_Position(int32_t mask, int32_t value) {
  int32_t position = 0;
  for (const IeeeOptionRow& row : g_ieeeOptions) {
    if ((row.mask & mask) == 0) continue;
    if (row.value == value) return position;
    ++position;
  }
  return 0;
}

int32_t Ieee_Option_Value(int32_t mask, int32_t position) {
  for (const IeeeOptionRow& row : g_ieeeOptions) {
    if ((row.mask & mask) == 0) continue;
    if (position-- == 0) return row.value;
  }
  return 0;
}
