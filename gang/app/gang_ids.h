// Control, menu and picture ids of the gang main dialog (dialog 107).
#pragma once

#include <array>

namespace gang::ids {

// Names the numbers by which the gang code addresses its main dialog's controls, menu commands and
// pictures. Three kinds of number stand side by side: ids passed to the user interface, lamp
// indexes from 0 to 31, and picture ids that a lamp or the banner is to show. A lamp index becomes
// a control id through Lamp_Control, and a target's lamp is its row constant plus the zero-based
// target. The per-target tables use that same zero-based target as index.
inline constexpr int kGangDialog = 107;

// Procedure buttons.
inline constexpr int kAutoProgram = 1001;
// No procedure button may have the id 0: the procedure table takes a 0 from Gang_Procedure_Button
// to mean that the shared row's button is kept.
inline constexpr int kEraseFlash = 1003;
inline constexpr int kVerifyLockBits = 1004;
inline constexpr int kWriteFlash = 1005;
inline constexpr int kVerifyFlash = 1006;
inline constexpr int kBlankCheck = 1007;
inline constexpr int kReadCopy = 1008;
inline constexpr int kWriteSn = 1009;
inline constexpr int kReadSn = 1013;
inline constexpr int kNext = 1020;
inline constexpr int kWriteLockBits = 1022;
inline constexpr int kReadIeee = 1063;
inline constexpr int kWriteIeee = 1066;
inline constexpr int kScriptFile = 1086;

// Other buttons and boxes.
inline constexpr int kVccOnOff = 1002;
inline constexpr int kReset = 1026;
inline constexpr int kOpenCodeFile = 1010;
inline constexpr int kListFileButton = 1011;
inline constexpr int kCodeFileReload = 1072;
inline constexpr int kSnFileReload = 1082;
inline constexpr int kPowerEnable = 1088;
inline constexpr int kLockEnable = 1090;
inline constexpr int kBankedCode = 1096;
inline constexpr int kBlankCheckEnable = 1100;

// Lists and fields.
inline constexpr int kDeviceList = 1015;
inline constexpr int kVccList = 1060;
inline constexpr int kIeeeOptionList = 1036;
inline constexpr int kVoltage = 1014;
inline constexpr int kCurrent = 1112;
inline constexpr int kMcuFreq = 1326;
inline constexpr int kInterfaceText = 1047;
inline constexpr int kMemoryOption = 1718;
inline constexpr int kStepText = 1069;
// The edition record repeats this number as reportBoxId and the next one as progressBarId.
inline constexpr int kReportBox = 1044;
inline constexpr int kProgressBar = 1040;
inline constexpr int kTotal = 1158;
inline constexpr int kBalance = 1168;
inline constexpr int kListFileName = 1068;
inline constexpr int kListCount = 1310;
inline constexpr int kListCaption = 1770;
inline constexpr int kModelText = 1780;
inline constexpr int kTargetName = 1016;
inline constexpr int kChipId = 1032;
// A control id in spite of its low number; it lies between the banner pictures 160 and 162 but is
// not one of them.
inline constexpr int kDeviceInfo = 161;
inline constexpr int kCodeFileName = 1017;
inline constexpr int kIeeeOptionText = 1586;
inline constexpr int kProtectPages = 1566;
inline constexpr int kProtectDebug = 1570;
inline constexpr int kProtectBoot = 1576;

// Per-target controls; element t belongs to target t + 1.
inline constexpr std::array<int, 6> kSerialField = {1154, 1186, 1190, 1194, 1198, 1202};
inline constexpr std::array<int, 6> kResultField = {1184, 1206, 1210, 1214, 1218, 1222};
// The spacing is uneven, 52 from the first to the second element and 6 after that, so an id has to
// be looked up and cannot be computed from the first one.
inline constexpr std::array<int, 6> kIeeeField = {1176, 1228, 1234, 1240, 1246, 1252};
inline constexpr std::array<int, 6> kIeeeReadField = {1258, 1270, 1278, 1286, 1292, 1298};
inline constexpr std::array<int, 6> kEnableBox = {1346, 1350, 1354, 1360, 1366, 1372};

// The 32 lamps: 0 the banner, 1 the supply lamp, 2..31 the target grid in
// rows of six.
inline constexpr int kLampCount = 32;
// Controls are two ids apart: lamp 0 is 1948, lamp 8 is 1964 and lamp 31 is 2010. The argument is
// not checked, so it must be within 0..31.
constexpr int Lamp_Control(int lamp) {
  return 1948 + 2 * lamp;
}
// The rows must stay six apart and start at 2, because the group rule finds the target as (lamp -
// 2) % 6; lamp 22, for example, is in the row from 20 and gives target index 2.
inline constexpr int kRowOverAll = 2;
inline constexpr int kRowConnect = 8;
// Also a boundary in the group rule: single lamps below 14 follow the enable flag, those from 14
// on the active line.
inline constexpr int kRowEraseBlank = 14;
inline constexpr int kRowProgramVerify = 20;
// The last row: 26 + 5 is lamp 31, the end of the lamp array.
inline constexpr int kRowLock = 26;

// Menu 117 of the gang build.
inline constexpr int kMenuOpenProject = 21;
inline constexpr int kMenuSaveProject = 22;
inline constexpr int kMenuOpenScript = 23;
inline constexpr int kMenuNewSetup = 211;
inline constexpr int kMenuLoadSetup = 153;
inline constexpr int kMenuSaveSetup = 154;
inline constexpr int kMenuSaveSetupAs = 155;
inline constexpr int kMenuOpenCode = 120;
inline constexpr int kMenuCombine = 216;
inline constexpr int kMenuSaveCode = 217;
inline constexpr int kMenuExit = 128;
inline constexpr std::array<int, 4> kMenuRecent = {203, 204, 205, 206};
inline constexpr int kMenuCodeView = 180;
inline constexpr int kMenuFlashView = 199;
inline constexpr int kMenuPendingView = 258;
inline constexpr int kMenuCompareFlash = 213;
inline constexpr int kMenuCompareFiles = 256;
inline constexpr int kMenuMcuList = 263;
inline constexpr int kMenuLockSetup = 219;
inline constexpr int kMenuMemoryOptions = 194;
inline constexpr int kMenuChecksumOptions = 265;
inline constexpr int kMenuSpeed = 181;
inline constexpr int kMenuDeviceReset = 223;
inline constexpr int kMenuPreferences = 225;
inline constexpr int kMenuSerialSetup = 195;
inline constexpr int kMenuSerialReport = 221;
inline constexpr int kMenuPendingList = 260;
inline constexpr int kMenuAbout = 125;
inline constexpr int kMenuGuide = 254;
inline constexpr int kMenuFingerprint = 264;
inline constexpr int kMenuSupport = 250;
inline constexpr int kMenuWeb = 252;

// Pictures of the lamps and banners.
inline constexpr int kPicPassed = 111;
inline constexpr int kPicFailed = 112;
// Off is a picture of its own and not 0; in the lamp array 0 means not yet set, and as a filter it
// means no filter.
inline constexpr int kPicOff = 113;
inline constexpr int kPicRunning = 114;
inline constexpr int kPicLocked = 115;
inline constexpr int kPicPending = 116;
inline constexpr int kPicPartly = 165;
inline constexpr int kPicWritten = 243;
inline constexpr int kBannerActive = 157;
inline constexpr int kBannerIdle = 158;
inline constexpr int kBannerFail = 160;
inline constexpr int kBannerPass = 162;
inline constexpr int kBannerPassFail = 247;

}  // namespace gang::ids
