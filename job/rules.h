// The rules that only some editions follow, each named once. A rule that
// changes what goes over the wire is a rule here, never a merger of two
// sequences.
#pragma once

namespace job {

struct Rules {
  // A target whose read-back differs leaves the comparison: the pieces
  // after it are compared on the others only.
  bool verifyDropsDiffering = false;
  // A verification that failed is run once more before it counts.
  bool verifyAgain = false;
  // The run ends DONE only when at least one target passed it.
  bool doneNeedsPassedTarget = false;
  // The lock bits of AUTO PROGRAM go to the targets that passed so far
  // only (the others are left out of the targets taking part).
  bool lockOnlyPassed = false;
  // The setup's lock switch is on only at 1 (the library keeps any number
  // a caller sets); else at any number but 0.
  bool lockSwitchOnlyAtOne = false;
  // WRITE LOCK BITS writes them whatever the setup's lock switch says.
  bool lockWriteIgnoresSetup = false;
  // A target whose lock bits were not written fails AUTO PROGRAM's result
  // (else the result is the steps' before the lock bits).
  bool lockFailsTarget = false;
  // AUTO PROGRAM ends with its lock bits' result when it writes them (a
  // chip meant to be protected never passes unprotected); else they count
  // for the targets' results alone.
  bool lockEndsLadder = false;
};

}  // namespace job
