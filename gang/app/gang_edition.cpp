#include "gang/app/gang_edition.h"

#include <array>

#include "engine/device/device_table.h"
#include "engine/setup/edition.h"
#include "engine/setup/setup_line.h"
#include "gang/app/gang_dialog_spec.h"
#include "gang/app/gang_ids.h"
#include "gang/app/gang_procedures.h"
#include "gang/app/gang_setup.h"
#include "gang/app/gang_views.h"
#include "gang/app/gang_window.h"
#include "gang/engine/gang_state.h"
#include "programmer/procedures_single.h"
#include "programmer/script.h"

namespace gang {

namespace {

constexpr char kCancel[] = "***CANCEL***";
constexpr char kCancelShort[] = "***X***";

using programmer::CaptionRule;
using programmer::ProcedureRow;

// The gang's buttons: its own ids, Read IEEE on code 13 and Write IEEE on
// 14. The rows of the target procedures get their run functions with the
// gang procedures; Script File and NEXT are shared with the single build.
const std::array<ProcedureRow, 14> kTervanxProcedures = {{
    {.code = 1,
     .buttonId = 1022,
     .caption = "Write LOCK Bits",
     .runningCaption = kCancel,
     .endCaption = "Write LOCK Bits",
     .stopCaption = "Write LOCK Bits",
     .label = "Write LOCK Bits",
     .run = RunGangWriteLockBits},
    {.code = 2,
     .buttonId = 1001,
     .caption = "AUTO PROG.",
     .runningCaption = kCancel,
     .endCaption = "AUTO PROG.",
     .stopCaption = "AUTO PROG.",
     .label = "AUTO PROGRAM",
     .repeatCode = 1,
     .repeatText = "AUTO PROGRAM",
     .run = RunGangAutoProgram},
    {.code = 3,
     .buttonId = 1004,
     .caption = "Verify LOCK Bits",
     .runningCaption = kCancel,
     .endCaption = "Verify LOCK Bits",
     .stopCaption = "Verify LOCK Bits",
     .label = "Verify LOCK Bits",
     .repeatCode = 2,
     .repeatText = "Verify LOCK Bits",
     .rule = CaptionRule::kAccessCheck,
     .run = RunGangVerifyLockBits},
    {.code = 4,
     .buttonId = 1003,
     .caption = "ERASE FLASH",
     .runningCaption = kCancel,
     .endCaption = "ERASE FLASH",
     .stopCaption = "ERASE FLASH",
     .label = "ERASE FLASH",
     .repeatCode = 3,
     .repeatText = "ERASE FLASH",
     .run = RunGangEraseFlash},
    {.code = 5,
     .buttonId = 1007,
     .caption = "BLANK CHECK",
     .runningCaption = kCancel,
     .endCaption = "BLANK CHECK",
     .stopCaption = "BLANK CHECK",
     .label = "BLANK CHECK",
     .repeatCode = 4,
     .repeatText = "BLANK CHECK",
     .run = RunGangBlankCheck},
    {.code = 6,
     .buttonId = 1005,
     .caption = "WRITE FLASH",
     .runningCaption = kCancel,
     .endCaption = "WRITE FLASH",
     .stopCaption = "WRITE FLASH",
     .label = "WRITE FLASH",
     .repeatCode = 5,
     .repeatText = "WRITE FLASH",
     .run = RunGangWriteFlash},
    {.code = 7,
     .buttonId = 1009,
     .caption = "Write SN",
     .runningCaption = kCancel,
     .endCaption = "Write SN",
     .stopCaption = "Write SN",
     .label = "Write SN",
     .repeatCode = 6,
     .repeatText = "Write SN",
     .run = RunGangWriteSn},
    {.code = 8,
     .buttonId = 1006,
     .caption = "VERIFY FLASH",
     .runningCaption = kCancel,
     .endCaption = "VERIFY FLASH",
     .stopCaption = "VERIFY FLASH",
     .label = "VERIFY FLASH",
     .repeatCode = 7,
     .repeatText = "VERIFY FLASH",
     .run = RunGangVerifyFlash},
    {.code = 9,
     .buttonId = 1008,
     .caption = "READ / COPY",
     .runningCaption = kCancel,
     .endCaption = "READ / COPY",
     .stopCaption = "READ / COPY",
     .label = "READ / COPY",
     .repeatCode = 8,
     .repeatText = "READ / COPY",
     .run = RunGangReadCopy},
    {.code = 10,
     .buttonId = 1086,
     .caption = "Script File",
     .label = "Script File",
     .repeatCode = 9,
     .repeatText = "Script File",
     .rule = CaptionRule::kScript,
     .run = programmer::RunScript},
    {.code = 11,
     .buttonId = 1020,
     .caption = "NEXT  ( F5 )",
     .runningCaption = kCancel,
     .endCaption = "NEXT  ( F5 )",
     .stopCaption = "NEXT  ( F5 )",
     .label = "NEXT  ( F5 )",
     .run = programmer::RunNext},
    {.code = 12,
     .buttonId = 1013,
     .caption = "Read SN",
     .runningCaption = kCancelShort,
     .endCaption = "Read SN",
     .stopCaption = "Read SN",
     .label = "Read SN",
     .run = RunGangReadSn},
    {.code = 13,
     .buttonId = 1063,
     .caption = "Read IEEE Addr.",
     .runningCaption = kCancelShort,
     .endCaption = "Read IEEE Addr.",
     .stopCaption = "Read IEEE Addr.",
     .label = "Read IEEE",
     .run = RunGangReadIeee},
    {.code = 14,
     .buttonId = 1066,
     .caption = "Write IEEE Addr.",
     .runningCaption = kCancelShort,
     .endCaption = "Write IEEE Addr.",
     .stopCaption = "Write IEEE Addr.",
     .label = "Write IEEE",
     .run = RunGangWriteIeee},
}};

GangEditionHooks g_hooks;

// What a run locks in dialog 107.
constexpr int kRunGreyedMenus[] = {ids::kMenuAbout, ids::kMenuSerialReport, ids::kMenuPendingView,
                                   ids::kMenuPendingList, ids::kMenuMcuList};
constexpr programmer::RunLockIds kRunLock = {.greyedMenus = kRunGreyedMenus,
                                             .totalField = ids::kTotal,
                                             .resetButton = ids::kReset,
                                             .lockSetupMenu = ids::kMenuLockSetup,
                                             .readIeeeCode = 13,
                                             .writeIeeeCode = 14};

}  // namespace

void GangEditionHooks::SetupBeforeWrite() {
  TargetsEnableMask = Gang_Enable_Mask_From_Flags();
}

void GangEditionHooks::SetupAfterRead() {
  Gang_Enable_Flags_From_Mask();
  g_gangReadForViews = RunGangReadForViews;
}

const programmer::Edition kTervanxEdition = {
    .programName = "Tervanx-CC",
    .partNumber = "KT818R55",
    .version = programmer::kProgramVersion,
    .releaseDate = "25-February-2020",
    .manualFile = "Manual-Tervanx-CC.pdf.pdf",
    .projectKeyword = "TXChipcon",
    .projectExtension = "TXCCprj",
    .aboutMenuText = "&About VELDRAN...",
    .mainDialogId = 107,
    .menuId = 117,
    .iconId = 110,
    .aboutSysCommand = 16,
    .startupCommand = 19,
    .exitCommand = 128,
    .idleTimerId = 5,
    .idleTimerPeriodMs = 1500,
    .lampCount = 32,
    .reportBoxId = 1044,
    .progressBarId = 1040,
    .scriptButtonId = 1086,
    .spiFamily = false,
    .masterSlavePairs = false,
    .barcodeInput = false,
    .saveReadBackMemory = false,
    .procedures = kTervanxProcedures,
    .codeSizeWarning = "Code size exceeds FLASH memory\r\navailable on the selected device.\r\n\r\n"
                       "Check the code file or change device.\r\n\r\n"
                       "Excess data will be ignored.",
    .bootImageCheck = false,
    .setupHeader = ";============= CCxxxx setup =============",
    .readDeviceLine = false,
    .hooks = &g_hooks,
    .dialogSpec = Gang_Dialog_Spec,
    .registerPictures = Gang_Register_Pictures,
    .makeMainWindow = Make_Gang_Window,
    .runLock = &kRunLock,
    .eraseModeValues = {0, 1, 3, 4},
    .viewTargets = &kGangViewTargets,
    .progressCappedWithSupply = false,
    .combineOversizeText =
        "Code size exceeds FLASH memory\r\navailable on the selected device.\r\n\r\n"
        "Check the code file or change the device.\r\n\r\nExcess data will be ignored.",
};

void Gang_Edition_Install() {
  Engine_Set_Edition(kGangProgramEdition);
  Setup_Set_Key_Tables(Gang_Key_Tables());
  Devtable_Replace_Record0(kGangRecord0);
  programmer::Edition_Install(&kTervanxEdition);
  Setup_Reset_Defaults();
  Gang_Enable_Flags_From_Mask();
}

}  // namespace gang
