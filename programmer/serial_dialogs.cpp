/*
 * Opens no window: three calls return at once, the editor reports cancelled.
 */
#include "programmer/serial_dialogs.h"

namespace programmer {

void Serialization_Setup_Dialog() {}
void Serialization_Report_Dialog() {}
void Pending_List_View() {}
int32_t Open_Sn_Editor() {
  return 1;
}

}  // namespace programmer
