// The single-target programmer's edition record.
#include "programmer/edition/edition.h"
#include "programmer/single/main_dialog.h"
#include "programmer/single/procedure_rows.h"

namespace programmer {

namespace {

// Null means the built-in record is current. The pointer does not own its record, so an installed
// edition has to outlive its use.
const Edition* g_installed = nullptr;

}  // namespace

const Edition kQuelvaneEdition = {
    .programName = "Quelvane-CC",
    .partNumber = "KT707R33",
    .releaseDate = "16-June-2020",
    .manualFile = "Manual-Quelvane-CC.pdf",
    .projectKeyword = "QVChipcon",
    .projectExtension = "QVCCprj",
    .mainDialogId = 23,
    .startupCommand = 21,
    .lampCount = 20,
    .reportBoxId = 1042,
    .progressBarId = 1038,
    .scriptButtonId = 1062,
    .procedures = kQuelvaneProcedures,
    .makeMainWindow = Make_Single_Window,
    .windowIds = Single_Window_Ids,
    .runLock = &kQuelvaneRunLock,
};

const Edition& CurrentEdition() {
  // Falls back to this program's own record, so callers get a valid reference even before an
  // install.
  return g_installed != nullptr ? *g_installed : kQuelvaneEdition;
}

void Edition_Install(const Edition* edition) {
  // Passing nullptr brings the built-in record back.
  g_installed = edition;
}

}  // namespace programmer
