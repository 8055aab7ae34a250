/*
 * Holds the edition record and the setup hooks through which the shared programmer and engine code
 * behave as the gang programmer, and installs them. The hooks keep two forms of the target
 * selection in step: the enable flags used while running and the mask stored in a setup.
 * Installation has to come first, because it puts the engine profile, key tables, device record
 * and edition in place before the defaults are reset.
 */
#include "gang/app/gang_edition.h"

#include "engine/device/device_table.h"
#include "engine/setup/edition.h"
#include "engine/setup/setup_line.h"
#include "gang/app/gang_dialog_spec.h"
#include "gang/app/gang_procedures.h"
#include "gang/app/gang_run.h"
#include "gang/app/gang_serial.h"
#include "gang/app/gang_setup.h"
#include "gang/app/gang_views.h"
#include "gang/app/gang_window.h"
#include "gang/engine/gang_state.h"

namespace gang {

namespace {

GangEditionHooks g_hooks;

}  // namespace

// The flags win over the mask: a value put straight into TargetsEnableMask since the last read is
// overwritten here.
void GangEditionHooks::SetupBeforeWrite() {
  g_setup.TargetsEnableMask = Gang_Enable_Mask_From_Flags();
}

// The flags are rebuilt first, since the numbering that follows is meant for this setup's targets.
void GangEditionHooks::SetupAfterRead() {
  Gang_Enable_Flags_From_Mask();
  // The status panel that follows shows the values numbered for this
  // setup's targets, not those of the setup before it.
  Gang_Serial_Number_After_Setup();
  g_gangReadForViews = RunGangReadForViews;
}

// Dialog 107, 32 lamps and controls 1044, 1040 and 1086 are the numbers of gang_ids.h written out
// again, so a change there must be made here too.
const programmer::Edition kTervanxEdition = {
    .programName = "Tervanx-CC",
    .partNumber = "KT818R55",
    .releaseDate = "25-February-2020",
    .manualFile = "Manual-Tervanx-CC.pdf.pdf",
    .projectKeyword = "TXChipcon",
    .projectExtension = "TXCCprj",
    .mainDialogId = 107,
    .startupCommand = 19,
    .lampCount = 32,
    .reportBoxId = 1044,
    .progressBarId = 1040,
    .scriptButtonId = 1086,
    .spiFamily = false,
    .masterSlavePairs = false,
    .barcodeInput = false,
    .saveReadBackMemory = false,
    .procedures = kTervanxProcedures,
    .newRun = New_Gang_Run,
    .codeSizeWarning =
        "Code size exceeds FLASH memory\r\navailable on the selected device.\r\n\r\n"
        "Check the code file or change device.\r\n\r\n"
        "Excess data will be ignored.",
    .bootImageCheck = false,
    .setupHeader = ";============= CCxxxx setup =============",
    .readDeviceLine = false,
    .hooks = &g_hooks,
    .dialogSpec = Gang_Dialog_Spec,
    .registerPictures = Gang_Register_Pictures,
    .makeMainWindow = Make_Gang_Window,
    .runLock = &kTervanxRunLock,
    .eraseModeValues = {0, 1, 3, 4},
    .viewTargets = &kGangViewTargets,
    .progressCappedWithSupply = false,
    .combineOversizeText =
        "Code size exceeds FLASH memory\r\navailable on the selected device.\r\n\r\n"
        "Check the code file or change the device.\r\n\r\nExcess data will be ignored.",
    .combineBinaryOversizeText =
        "Code size exceeds FLASH memory\r\navailable on the device.\r\n\r\n"
        "Check the code file or change the device.\r\n\r\nExcess data will be ignored.",
};

void Gang_Edition_Install() {
  Engine_Set_Edition(kGangProgramEdition);
  Setup_Set_Key_Tables(Gang_Key_Tables());
  Devtable_Replace_Record0(kGangRecord0);
  programmer::Edition_Install(&kTervanxEdition);
  Setup_Reset_Defaults();
  // Brings the enable flags in line with the mask as the reset left it, so this call must stay
  // last.
  Gang_Enable_Flags_From_Mask();
}

}  // namespace gang
