// The host harness: plays the IDE's part for a driver plug-in. It loads
// the plug-in by path, exports the host tables the driver kit looks for,
// calls the driver-API entries in the host's order and keeps what the
// plug-in showed it (menus, categories, macros, stops, log lines).
// Message boxes go to the window layer installed in the process
// (platform/ui), which a test scripts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/hosts/ide/driver_api.h"
#include "platform/hosts/ide/host_tables.h"

namespace idehost {

struct InstalledMenu {
  std::string name;
  int32_t menuId = 0;
  std::string caption;
  std::vector<ide::DcMenuItem> items;
  std::vector<std::string> texts;
  int32_t (*onCommand)(int32_t) = nullptr;
};

struct Category {
  std::string key;
  std::string label;
};

class IdeHost {
 public:
  using GuiFn = int32_t (*)();

  IdeHost();
  ~IdeHost();
  IdeHost(const IdeHost&) = delete;
  IdeHost& operator=(const IdeHost&) = delete;

  // Loads the plug-in and takes its table (DriverApi_3, else DriverApi_2).
  bool Load(const std::string& path, std::string* error = nullptr);
  // Unloads it (the plug-in's state goes with it).
  void Unload();
  bool Loaded() const { return handle_ != nullptr; }
  // 3 for a plug-in that exports DriverApi_3, 2 for DriverApi_2.
  int ApiVersion() const { return apiVersion_; }
  const void* EntryAddress(int index) const;

  // The entries, as the host calls them.
  int Revision();
  int Revision2();
  int Start();
  int SetArguments(const std::vector<std::string>& arguments);
  int SetArgumentsRaw(int32_t argc, const char* const* argv);
  int Initialize();
  int Shutdown();
  int CheckOption(int32_t value);
  int SetBreakpoint(const ide::DcBreakpointRecord& breakpoint, int32_t* handle);
  int SetCodeBreakpoint(uint32_t address, int32_t* handle);
  int ClearBreakpoint(int32_t handle);
  int ReadMemory(int32_t zone, uint32_t address, uint32_t count, uint8_t* buffer);
  int WriteMemory(int32_t zone, uint32_t address, uint32_t count, const uint8_t* buffer);
  int GetCounters(ide::DcPair* pair);
  int GetDefaultPair(ide::DcPair* pair);
  int Connect();
  int Download(const std::string& file);
  int Reset();
  int Go(int32_t mode = 0);
  int Step(int32_t mode = 0);
  int Stop();
  int GetLocation(ide::DcLocation* location);
  int SetLocation(const ide::DcLocation& location);
  // Any entry without arguments (the kit's defaults).
  int CallPlain(int index);

  // The GUI module, and a menu command through the installed part.
  int StartGui();
  int ShutDownGui();
  bool MenuCommand(int32_t command);

  // What the plug-in did to the host.
  std::vector<InstalledMenu> menus;
  std::vector<Category> categories;
  std::vector<std::pair<std::string, int32_t>> macros;
  std::vector<ide::DcLocation> stops;
  std::vector<std::string> log;
  // Segments handed to the last download, by flat address.
  std::vector<std::pair<uint32_t, std::vector<uint8_t>>> decoded;
  // Tests: make the generation check or a host table disappear.
  bool generationMatches = true;

  static IdeHost* Current();

 private:
  template <typename Fn, typename... Args>
  int Call(int entry, Args... args);

  void* handle_ = nullptr;
  const void* const* table_ = nullptr;
  int apiVersion_ = 0;
  GuiFn startGui_ = nullptr;
  GuiFn shutDownGui_ = nullptr;
};

// Reads a code file (Intel HEX, S-records, TI-TXT by its extension) with
// the engine's readers into segments of flat addresses; false when the
// file cannot be read.
bool DecodeCodeFile(const std::string& path,
                    std::vector<std::pair<uint32_t, std::vector<uint8_t>>>* segments);

}  // namespace idehost
