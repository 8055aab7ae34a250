// The serialization dialogs: the setup of serial numbers, model text and
// IEEE addresses (SerialDlg, dialog 190), the report of the used list
// (SerStatDlg, 216), the editor that settles a conflict between a target's
// own values and the new ones (SnEditDlg, 231) and the view of the pending
// IEEE/SN list (IeeeSnListView, 233).
#pragma once

#include <cstdint>

namespace programmer {

// Menu 195: the setup dialog, modal; it changes the setup only on OK.
void Serialization_Setup_Dialog();
// Menu 222: the used-list report.
void Serialization_Report_Dialog();
// Menus 236 and 238: the pending list.
void Pending_List_View();
// Opens the editor from the procedure (the worker's call is carried to the
// GUI thread). 1 when the user cancelled, 0 when a choice was applied;
// g_snEditText and the statuses then hold the choice.
int32_t Open_Sn_Editor();

}  // namespace programmer
