// The single-target programmer's edition record.
#include <array>

#include "programmer/edition.h"

namespace programmer {

namespace {

// What a button shows while its procedure runs, as the running caption of codes 1 to 9 and 11.
// Code 10 leaves its running, end and stop captions empty, because its kScript rule makes those
// from the loaded script's name.
constexpr char kCancel[] = "***CANCEL***";
// The shorter form, used by the SN and IEEE rows with codes 12 to 14.
constexpr char kCancelShort[] = "***X***";

// One row per procedure button. The procedures themselves join the rows
// as they are built; a row without one runs nothing.
const std::array<ProcedureRow, 14> kQuelvaneProcedures = {{
    {1, 1023, "Write LOCK Bits", kCancel, "Write LOCK Bits", "Write LOCK Bits", "Write LOCK Bits",
     0, "", CaptionRule::kFixed, nullptr},
    {2, 1001, "AUTO PROGRAM", kCancel, "AUTO PROG.", "AUTO PROG.", "AUTO PROGRAM", 1,
     "AUTO PROGRAM", CaptionRule::kFixed, nullptr},
    {3, 1004, "Verify LOCK Bits", kCancel, "Verify LOCK Bits", "Verify LOCK Bits",
     "Verify LOCK Bits", 2, "Verify LOCK Bits", CaptionRule::kAccessCheck, nullptr},
    {4, 1003, "ERASE FLASH", kCancel, "ERASE FLASH", "ERASE FLASH", "ERASE FLASH", 3,
     "ERASE FLASH", CaptionRule::kFixed, nullptr},
    {5, 1007, "BLANK CHECK", kCancel, "BLANK CHECK", "BLANK CHECK", "BLANK CHECK", 4,
     "BLANK CHECK", CaptionRule::kFixed, nullptr},
    {6, 1005, "WRITE FLASH", kCancel, "WRITE FLASH", "WRITE FLASH", "WRITE FLASH", 5,
     "WRITE FLASH", CaptionRule::kFixed, nullptr},
    {7, 1009, "Write SN", kCancel, "Write SN", "Write SN", "Write SN", 6, "Write SN",
     CaptionRule::kFixed, nullptr},
    {8, 1006, "VERIFY FLASH", kCancel, "VERIFY FLASH", "VERIFY FLASH", "VERIFY FLASH", 7,
     "VERIFY FLASH", CaptionRule::kFixed, nullptr},
    {9, 1008, "READ / COPY", kCancel, "READ / COPY", "READ / COPY", "READ / COPY", 8,
     "READ / COPY", CaptionRule::kFixed, nullptr},
    {10, 1062, "Script File", "", "", "", "Script File", 9, "Script File", CaptionRule::kScript,
     nullptr},
    {11, 1021, "NEXT  ( F5 )", kCancel, "NEXT  ( F5 )", "NEXT  ( F5 )", "NEXT  ( F5 )", 0, "",
     CaptionRule::kFixed, nullptr},
    {12, 1013, "Read SN", kCancelShort, "Read SN", "Read SN", "Read SN", 0, "",
     CaptionRule::kFixed, nullptr},
    {13, 1011, "Write IEEE", kCancelShort, "Write IEEE", "Write IEEE", "Write IEEE", 0, "",
     CaptionRule::kFixed, nullptr},
    {14, 1032, "Read IEEE", kCancelShort, "Read IEEE", "Read IEEE", "Read IEEE", 0, "",
     CaptionRule::kFixed, nullptr},
}};

// Null until Edition_Install is called. The pointer has no lock, so install an edition before
// other threads start asking for the current one.
const Edition* g_installed = nullptr;

}  // namespace

// Designated initialisers must follow the order in which Edition declares its members, and a
// member not named here keeps its default. Some ids have to agree with other places:
// scriptButtonId 1062 is also the button of the row with code 10, and the report and progress code
// address the main dialog's controls through reportBoxId and progressBarId.
const Edition kQuelvaneEdition = {
    .programName = "Quelvane-CC",
    .partNumber = "KT707R33",
    .version = "2.40",
    .releaseDate = "16-June-2020",
    .manualFile = "Manual-Quelvane-CC.pdf",
    .projectKeyword = "QVChipcon",
    .projectExtension = "QVCCprj",
    .aboutMenuText = "&About VELDRAN...",
    .mainDialogId = 23,
    .menuId = 117,
    .iconId = 110,
    .aboutSysCommand = 16,
    .startupCommand = 21,
    .exitCommand = 128,
    .idleTimerId = 5,
    .idleTimerPeriodMs = 1500,
    .lampCount = 20,
    .reportBoxId = 1042,
    .progressBarId = 1038,
    .scriptButtonId = 1062,
    .spiFamily = true,
    .masterSlavePairs = true,
    .barcodeInput = true,
    .saveReadBackMemory = true,
    .procedures = kQuelvaneProcedures,
};

// Gives a reference to the record itself, so a caller that keeps it across a later Edition_Install
// still sees the earlier edition.
const Edition& CurrentEdition() {
  // Falling back to this record means callers need no null check, even before anything is
  // installed.
  return g_installed != nullptr ? *g_installed : kQuelvaneEdition;
}

// Keeps the address and copies nothing, so the record must live as long as it can be the current
// one. Passing nullptr brings back kQuelvaneEdition.
void Edition_Install(const Edition* edition) {
  g_installed = edition;
}

}  // namespace programmer
