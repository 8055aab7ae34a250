// Resource ids of the programmer's main window: dialog 23 with menu 117,
// its controls, menu commands and pictures.
#pragma once

#include "programmer/window/lamp_pictures.h"  // the pictures (and the icon) it shows

namespace programmer::ids {

// Other code addresses the window's parts by these numbers, and main_dialog_spec.cpp places the
// controls under the same names. The groups follow the areas of the window, not the order of the
// numbers, so a new id has to be checked against the whole list and not only against its
// neighbours.
inline constexpr int kMainDialog = 23;
inline constexpr int kMainMenu = 117;
inline constexpr int kStartupCommand = 21;
inline constexpr int kIdleTimer = 5;

// Procedure buttons.
inline constexpr int kAutoProgram = 1001;
inline constexpr int kEraseFlash = 1003;
inline constexpr int kVerifyLockBits = 1004;
inline constexpr int kWriteFlash = 1005;
inline constexpr int kVerifyFlash = 1006;
inline constexpr int kBlankCheck = 1007;
inline constexpr int kReadCopy = 1008;
inline constexpr int kWriteSn = 1009;
inline constexpr int kWriteIeee = 1011;
inline constexpr int kReadSn = 1013;
inline constexpr int kNext = 1021;
inline constexpr int kWriteLockBits = 1023;
inline constexpr int kReadIeee = 1032;
inline constexpr int kScriptFile = 1062;
inline constexpr int kRepeatAction = 1297;

// Supply and reset.
inline constexpr int kPowerOnOff = 1002;
inline constexpr int kReset = 1027;
inline constexpr int kPowerEnable = 1075;
inline constexpr int kVccList = 1049;
inline constexpr int kVoltage = 1014;
inline constexpr int kCurrent = 1018;

// Setup.
inline constexpr int kDeviceList = 1015;
inline constexpr int kOpenCodeFile = 1010;
inline constexpr int kSlaveCodeFile = 1019;
inline constexpr int kCodeFolder = 1028;
inline constexpr int kCodeFileName = 1033;
inline constexpr int kSlaveCodeName = 1035;
inline constexpr int kCodeFileReload = 1066;
inline constexpr int kBlankCheckEnable = 1072;
inline constexpr int kLockBitsEnable = 1104;
inline constexpr int kBankedCode = 1114;
inline constexpr int kTwoMcu = 1116;
// A few controls have numbers in the range of the menu commands: 149, 161 and 163 lie between
// kMenuExit (128) and kMenuCodeView (180). A new menu id must avoid them too.
inline constexpr int kDeviceInfoTitle = 149;
inline constexpr int kDeviceInfo = 161;
inline constexpr int kInterfaceSpeed = 1045;
inline constexpr int kMemoryOption = 1345;
inline constexpr int kChecksumCaption = 1347;
inline constexpr int kProtectPages = 1402;
inline constexpr int kProtectDebug = 1403;
inline constexpr int kProtectBoot = 1406;

// Serialization.
inline constexpr int kIeeeOptionList = 1036;
inline constexpr int kSnField = 1142;
inline constexpr int kIeeeField = 1157;
// The operator can type here: the dialog table makes this an edit box without the read-only flag,
// while kBalance is a plain static text.
inline constexpr int kTotal = 1143;
inline constexpr int kBalance = 1145;
inline constexpr int kListFileButton = 1052;
inline constexpr int kListFileName = 1056;
inline constexpr int kModelText = 1510;
inline constexpr int kSnCaption = 1240;
// In this window a line of text and not a frame; kSerialGroup is likewise built as a static
// control. The frame around both is kFrameSerial, an id private to the dialog table.
inline constexpr int kModelGroup = 1151;
inline constexpr int kSerialGroup = 1153;
inline constexpr int kModelLabel = 1265;
inline constexpr int kModelHint = 1271;
inline constexpr int kPendingCount = 1161;
inline constexpr int kListKind = 1400;

// Report and status.
inline constexpr int kReportBox = 1042;
inline constexpr int kProgressBar = 1038;
inline constexpr int kAdapterLabel = 1040;
// "YQD:SN ..." when more than one adapter is plugged in.
inline constexpr int kAdapterSerialText = 163;
// What a run shows of its target: the step running, the target's name and
// chip id, the measured MCU clock, the IEEE address read, the checksums of
// the code and of the flash.
inline constexpr int kStepText = 1063;
inline constexpr int kTargetName = 1016;
inline constexpr int kTargetId = 1017;
inline constexpr int kMcuClock = 1164;
// The result text in the report column. kReadIeee is the button beside the serialization fields,
// and kIeeeField the box an address can be typed into.
inline constexpr int kReadIeee2 = 1159;
inline constexpr int kCodeSum = 1136;
inline constexpr int kFlashSum = 1137;

// Lamps: the rows of the lamp table in order.
inline constexpr int kLampSupply = 1484;
// Placed on its own above the small lamps, so it holds the last index of kLampIds, 19, where the
// loop over the lamp rows does not reach it.
inline constexpr int kLampBanner = 1497;
// The index is the row, the value the control id. The ids do not rise with the rows: row 13 is
// 1499, row 14 is 1504 and row 15 goes back to 1500, so a row has to be looked up here and cannot
// be had by subtracting 1484.
inline constexpr int kLampIds[20] = {1484, 1485, 1486, 1487, 1488, 1489, 1490, 1491, 1492, 1493,
                                     1494, 1495, 1496, 1499, 1504, 1500, 1501, 1502, 1503, 1497};

// Menu 117.
inline constexpr int kMenuOpenProject = 26;
inline constexpr int kMenuSaveProject = 27;
inline constexpr int kMenuNewSetup = 212;
inline constexpr int kMenuLoadSetup = 153;
inline constexpr int kMenuSaveSetup = 154;
inline constexpr int kMenuSaveSetupAs = 155;
inline constexpr int kMenuOpenScript = 28;
inline constexpr int kMenuOpenCode = 120;
inline constexpr int kMenuCombine = 217;
inline constexpr int kMenuSaveCode = 218;
inline constexpr int kMenuSaveMemory = 225;
inline constexpr int kMenuExit = 128;
// The ids skip 204, so an entry's position must be found in this array: 205 is entry 1, while 205
// - 203 would give 2.
inline constexpr int kMenuRecent[4] = {203, 205, 206, 207};
inline constexpr int kMenuCodeView = 180;
// Directly follows the lamp id 1504, so the lamp numbers cannot grow upwards by even one without
// meeting this command.
inline constexpr int kMenuSlaveCodeView = 1505;
inline constexpr int kMenuFlashView = 199;
inline constexpr int kMenuPendingView = 237;
inline constexpr int kMenuCompareFlash = 214;
inline constexpr int kMenuCompareFiles = 235;
inline constexpr int kMenuMcuList = 239;
inline constexpr int kMenuLockSetup = 220;
inline constexpr int kMenuMemoryOptions = 194;
inline constexpr int kMenuChecksumOptions = 241;
inline constexpr int kMenuSpeed = 181;
inline constexpr int kMenuDeviceReset = 223;
inline constexpr int kMenuPreferences = 224;
inline constexpr int kMenuSerialSetup = 195;
inline constexpr int kMenuSerialReport = 222;
inline constexpr int kMenuPendingList = 236;
inline constexpr int kMenuAbout = 125;
inline constexpr int kMenuGuide = 232;
inline constexpr int kMenuFingerprint = 240;
inline constexpr int kMenuSupport = 227;
inline constexpr int kMenuWeb = 229;

}  // namespace programmer::ids

namespace programmer {

// The status lamps by control id.
namespace lamp {
// These names repeat rows 1 to 18 of ids::kLampIds, starting with 1485 for row 1. An id changed in
// one place only would make code address a lamp that the dialog does not contain.
inline constexpr int kAuto = 1485;
inline constexpr int kConnect = 1486;
inline constexpr int kErase = 1487;
inline constexpr int kBlank = 1488;
inline constexpr int kWrite = 1489;
inline constexpr int kVerify = 1490;
inline constexpr int kRead = 1491;
inline constexpr int kSerial = 1492;
inline constexpr int kIeee = 1493;
inline constexpr int kChecksum = 1494;
inline constexpr int kLock = 1495;
inline constexpr int kClock = 1496;
// The slave has lamps for six steps only. Read, serial, IEEE, checksum, lock and clock have no
// second lamp.
inline constexpr int kSlaveAuto = 1499;
inline constexpr int kSlaveConnect = 1504;
inline constexpr int kSlaveErase = 1500;
inline constexpr int kSlaveBlank = 1501;
inline constexpr int kSlaveWrite = 1502;
inline constexpr int kSlaveVerify = 1503;
}  // namespace lamp

}  // namespace programmer
