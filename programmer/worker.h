// The procedure worker: a procedure button (or NEXT, F5, the barcode
// reader) starts its procedure on a worker thread; a second press of the
// running procedure's button stops it at the next link packet boundary.
// The main dialog calls these from the GUI thread.
#pragma once

#include <cstdint>

namespace programmer {

// A press of the procedure button `buttonId`: starts its procedure when no
// procedure runs, stops the running one when it is that procedure's button.
void Procedure_Button(int32_t buttonId);

// True while a procedure's worker runs.
bool Procedure_Busy();

}  // namespace programmer
