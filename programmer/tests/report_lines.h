// Report lines as the programmers write them, the longest of each kind:
// the rule that opens a run, step lines with their dotted leaders and
// "done", "failed" or "OK" after a tab, and the closing lines of a run.
// The window tests check that each fits one line of the report pane.
#pragma once

namespace programmer::testing {

inline constexpr const char* kReportLines[] = {
    "=====================================",
    "==============================================",
    "Erasing memory ...............................\t done",
    "Verifying check sum .........................\t failed",
    " --- Soft Reset ---............................\t done",
    "Reading IEEE Address.................\t OK",
    " Writing procedure continue anyway .......",
    "   Label verification  -  p6 ............. done",
    "Erasing memory ............................ done",
    "Verifying check sum ...................... failed",
    "  ---------- TERMINATED BY USER ------------",
    " --------------- FAILED !!! -----------------",
    " -------- D O N E --- ( run time = 999.9 sec.)",
};

}  // namespace programmer::testing
