// The controls and menu items a main window gives each role: every edition's
// window names its own in a MainWindowIds table (the edition record points
// to it), so that the code below the window speaks roles and each window
// maps them to its controls.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "job/roles.h"

namespace programmer {

// The window's menu commands by role; each window maps its own menu ids to
// them (MainWindowIds::menus), and one table gives each command its handler
// and the rule that enables it.
enum class CommandRole : uint8_t {
  kOpenProject,
  kSaveProject,
  kNewSetup,
  kLoadSetup,
  kSaveSetup,
  kSaveSetupAs,
  kRecent1,
  kRecent2,
  kRecent3,
  kRecent4,
  kOpenScript,
  kOpenCode,
  kCombine,
  kSaveCode,
  kSaveMemory,
  kExit,
  kCodeView,
  kSlaveCodeView,
  kFlashView,
  kPendingView,
  kCompareFlash,
  kCompareFiles,
  kMcuList,
  kLockSetup,
  kMemoryOptions,
  kChecksumOptions,
  kSpeed,
  kDeviceReset,
  kPreferences,
  kSerialSetup,
  kSerialReport,
  kPendingList,
  kAbout,
  kGuide,
  kFingerprint,
  kSupport,
  kWeb,
};

// When the control refresh enables a menu command.
enum class MenuRule : uint8_t {
  kCommand,   // (in a window's menu map) the command's own rule
  kNone,      // the refresh leaves it alone
  kUnlocked,  // while the setup is unlocked
  kRecent,    // while unlocked, and its recent setup has a name
  kOpen,      // always (Lock/Unlock, closed afterwards by the lock rules)
  kNotBusy,   // while no procedure runs
  kDevice,    // while unlocked and the device is not of the boot family
};

// A menu item of a window: its id, the command it gives, and its enable
// rule where it differs from the command's.
struct MenuItemRole {
  int id = 0;
  CommandRole command = CommandRole::kExit;
  MenuRule rule = MenuRule::kCommand;
};

using job::kBannerStateCount;
using job::kFieldRoleCount;
using job::kLampRoleCount;
using job::kLampStateCount;
// The lamps of a role: target 0 (the single target, a pair's master) and
// target 1 (a pair's slave).
inline constexpr int kLampTargets = 2;

// The control and menu ids a main window gives each role; 0 where the
// window has no such control.
struct MainWindowIds {
  // Buttons and boxes.
  int powerOnOff = 0;
  int reset = 0;
  int powerEnable = 0;
  int lockEnable = 0;
  int writeLockBits = 0;
  int verifyLockBits = 0;
  int readCopy = 0;
  int readSn = 0;
  int next = 0;
  int repeatAction = 0;
  int scriptFile = 0;
  int openCodeFile = 0;
  int listFileButton = 0;
  int codeFileReload = 0;
  int blankCheckEnable = 0;
  int bankedCode = 0;
  int twoMcu = 0;
  // Lists and fields.
  int deviceList = 0;
  int vccList = 0;
  int ieeeOptionList = 0;
  int voltage = 0;
  int current = 0;
  int total = 0;
  int balance = 0;
  int listCount = 0;
  int listKind = 0;
  int modelText = 0;
  int reportBox = 0;
  int progressBar = 0;
  int deviceInfo = 0;
  int deviceInfoTitle = 0;
  int memoryOption = 0;
  int protectPages = 0;
  int protectDebug = 0;
  int protectBoot = 0;
  // The fields a run fills, by role.
  std::array<int, kFieldRoleCount> fields{};
  // The menu items and the commands they give.
  std::span<const MenuItemRole> menus;

  // The lamps' controls in lamp order, the banner's and the supply lamp's
  // places in it, and the places a lamp reset leaves as they are.
  std::span<const int> lamps;
  int bannerLamp = 0;
  int supplyLamp = 0;
  std::span<const int> lampsKeptOnReset;
  // The lamp control of each role per target (0: none), the picture of
  // each lamp state and of each banner state.
  std::array<std::array<int, kLampTargets>, kLampRoleCount> roleLamps{};
  std::array<int, kLampStateCount> lampPictures{};
  std::array<int, kBannerStateCount> bannerPictures{};
  // Where a window shows a role as a row of lamps, one per target: the
  // row's first lamp place (0: no such row).
  std::array<int, kLampRoleCount> lampRows{};
  // The pictures of a step under way or waiting, and the one such a lamp
  // shows once its run has ended (0: the lamps stay as the run left them).
  std::span<const int> unfinishedPictures;
  int notDonePicture = 0;

  // Enabled only while the setup is unlocked.
  std::span<const int> unlockedControls;
  // Emptied with the setup.
  std::span<const int> setupFields;
  // The memory option text by FlashEraseModeIndex.
  std::span<const char* const> memoryOptionTexts;

  int Field(job::FieldRole role) const { return fields[static_cast<size_t>(role)]; }
  int LampControl(job::LampRole role, int target) const {
    return roleLamps[static_cast<size_t>(role)][static_cast<size_t>(target)];
  }
  int Picture(job::LampState state) const { return lampPictures[static_cast<size_t>(state)]; }
  int Banner(job::BannerState state) const { return bannerPictures[static_cast<size_t>(state)]; }
  int LampRow(job::LampRole role) const { return lampRows[static_cast<size_t>(role)]; }
  // The window's menu id of `command`, 0 when its menu lacks it.
  int Menu(CommandRole command) const;
  // The menu item of `id`, nullptr when it is none of the window's.
  const MenuItemRole* MenuItem(int id) const;
};

}  // namespace programmer
