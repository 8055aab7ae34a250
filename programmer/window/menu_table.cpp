/*
 * Turns one fixed table of drop-downs into the menu bar of a particular window.
 * Programmer_Menu_Spec walks the table and has Items look up each command's id in the window's
 * MainWindowIds; an id of 0 drops the command, and separators are thinned out as the list grows. A
 * caption passed by the caller replaces the table's text before the item is stored. The table is
 * built on first use and only read after that.
 */
#include "programmer/window/menu_table.h"

#include <string>
#include <utility>

namespace programmer {

namespace {

using platform::ui::MenuSpec;

// One entry of a drop-down: a command and its caption; a separator has
// no caption.
struct Entry {
  CommandRole command = CommandRole::kExit;
  // Null is what marks a separator: Items tests this before it looks at `command`, so a
  // separator's default kExit never becomes a menu item.
  const char* text = nullptr;
};

struct DropDown {
  const char* text;
  std::vector<Entry> entries;
};

const std::vector<DropDown>& Table() {
  using C = CommandRole;
  const Entry sep{};
  static const std::vector<DropDown> kTable = {
      {"File ",
       {{C::kOpenProject, "Open Project"},
        {C::kSaveProject, "Save Project as.."},
        sep,
        {C::kNewSetup, "New Setup"},
        {C::kLoadSetup, "Load Setup "},
        {C::kSaveSetup, "Save Setup"},
        {C::kSaveSetupAs, "Save Setup as.."},
        sep,
        {C::kOpenScript, "Open Script File"},
        sep,
        {C::kOpenCode, "Open Code File"},
        {C::kCombine, "Combine Code Files"},
        {C::kSaveCode, "Save Code as.."},
        {C::kSaveMemory, "Save Memory as.."},
        sep,
        {C::kExit, "Exit"},
        sep,
        {C::kRecent1, "1."},
        {C::kRecent2, "2."},
        {C::kRecent3, "3."},
        {C::kRecent4, "4."}}},
      {"View",
       {{C::kCodeView, "Code File Data"},
        {C::kSlaveCodeView, "Code File Data for Slave MCU"},
        sep,
        {C::kFlashView, "Flash Memory Data"},
        {C::kPendingView, "View pending IEEE/SN list"},
        sep,
        {C::kCompareFlash, "Compare Code File and Flash Data"},
        sep,
        {C::kCompareFiles, "Compare Two Code Files. Current and ..."},
        sep,
        {C::kMcuList, "MCU list"}}},
      {"Setup",
       {{C::kLockSetup, "Lock/Unlock Setup"},
        sep,
        {C::kMemoryOptions, "Memory Options"},
        {C::kChecksumOptions, "Check Sum Options"},
        {C::kSpeed, "SoC Communication Speed"},
        {C::kDeviceReset, "Device Reset"},
        {C::kPreferences, "Preferences"}}},
      {"IEEE/Serialization",
       {{C::kSerialSetup, "IEEE Address and Serialization Setup"},
        {C::kSerialReport, "Report"},
        {C::kPendingList, "View pending IEEE/SN list"}}},
      {"About/Help",
       {{C::kAbout, "About Software and YQD Adapter"},
        sep,
        {C::kGuide, "User's Guide"},
        sep,
        {C::kFingerprint, "PC Hardware Fingerprint Number"},
        sep,
        {C::kSupport, "Support"},
        {C::kWeb, "Carvondelix on the Web"}}},
  };
  return kTable;
}

// Meant for the items inside a drop-down. A command's item has a nonzero id there, so id 0 without
// sub-items can only be a separator.
bool IsSeparator(const MenuSpec& item) {
  return item.id == 0 && item.items.empty();
}

// The first caption listed for a command wins; without one the table's text stands.
const char* Caption(const Entry& entry, std::span<const MenuCaption> captions) {
  for (const MenuCaption& c : captions) {
    if (c.command == entry.command) return c.text;
  }
  return entry.text;
}

std::vector<MenuSpec> Items(const DropDown& dropDown, const MainWindowIds& ids,
                            std::span<const MenuCaption> captions) {
  std::vector<MenuSpec> out;
  for (const Entry& entry : dropDown.entries) {
    if (entry.text == nullptr) {
      // A separator goes in only after a real item, so none comes first or doubled. If the window
      // has no id for kOpenScript, the separators on both sides of it shrink to one. One left at
      // the end is popped after the loop.
      if (!out.empty() && !IsSeparator(out.back())) out.push_back(MenuSpec{});
      continue;
    }
    const int id = ids.Menu(entry.command);
    if (id != 0) out.push_back({id, Caption(entry, captions)});
  }
  while (!out.empty() && IsSeparator(out.back())) out.pop_back();
  return out;
}

}  // namespace

std::vector<MenuSpec> Programmer_Menu_Spec(const MainWindowIds& ids,
                                           std::span<const MenuCaption> captions) {
  std::vector<MenuSpec> bar;
  for (const DropDown& dropDown : Table()) {
    // The drop-downs themselves carry id 0, since they only open and send no command.
    bar.push_back({0, dropDown.text, Items(dropDown, ids, captions)});
  }
  return bar;
}

}  // namespace programmer
