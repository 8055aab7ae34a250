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
  // WRITE LOCK BITS writes them whatever the setup's lock switch says (the
  // gang programmer, the gang library); else the lock step writes nothing
  // while the switch is off.
  bool lockWriteIgnoresSetup = false;
  // The lock step lights its lamp and moves the progress bar (the single
  // programmer); the others show the lock bits at the run's end.
  bool lockStepShown = false;
  // A target whose lock bits were not written fails AUTO PROGRAM's result
  // (else the result is the steps' before the lock bits).
  bool lockFailsTarget = false;
  // A step passes when any target passed it, and the write's line tells
  // that the write ran: a target that failed fails alone, by its lamp and
  // its over-all result (the gang programmer). Else an erase passes when
  // every target kept its retained bytes, a verification when every
  // target matched, and the write's line fails with any target.
  bool anyTargetPasses = false;
  // AUTO PROGRAM checks blank only when the setup asks for it (the
  // programmers); the libraries always do.
  bool blankRungBySetup = false;
  // Before a write the image is checked against the chip's flash and the
  // serialization against the code, each with its question (the
  // programmers); the libraries leave out an image beyond the flash
  // without asking.
  bool imageChecksAsk = false;
  // A write declined for the serialization over the code leaves the write
  // lamp as it was (the single programmer); else it shows the write failed.
  bool overlapKeepsWriteLamp = false;
  // The write leaves each target's sum to the verification (the
  // programmers); else after a write the flash sums show each target's
  // write, and a target whose bit did not program is left out (the
  // libraries).
  bool writeLeavesSums = false;
  // The IEEE check is a read like the others (the gang programmer): it
  // replaces the addresses read, compares every enabled target's even
  // after a read that failed, and passes as the read did; a target that
  // differs fails alone. Else the check compares the targets taking part
  // after a good read, and one that differs fails it.
  bool ieeeCheckByRead = false;
  // The IEEE addresses read are only shown in their fields (the
  // programmers); else each is said in a line when the procedure asked for
  // the read.
  bool ieeeReadUnsaid = false;
  // A piece of flash that cannot be read asks whether to go on: no ends
  // the read, which fails, yes goes on as if it had been read (the gang
  // programmer); else the read goes on and fails.
  bool readErrorAsks = false;
  // AUTO PROGRAM ends with its lock bits' result when it writes them (a
  // chip meant to be protected never passes unprotected); else they count
  // for the targets' results alone.
  bool lockEndsLadder = false;
  // Without a verification the step still ends its (empty) line OK (the
  // single programmer); else it says nothing.
  bool verifyNoneSaysOk = false;
  // A verification whose connection failed shows its lamp failed (the
  // single programmer); else the connection's lamps tell.
  bool verifyLampFailsUnconnected = false;
  // A verification that failed leaves the progress bar where it stopped
  // (the single programmer); else the bar is full at the step's end.
  bool failedVerifyKeepsProgress = false;
  // AUTO PROGRAM's IEEE check reads the address again as its first read
  // did and compares nothing (the single programmer); else it compares the
  // address read with the one written.
  bool ieeeCheckRereads = false;
  // Every blank check checks all memory first and the used memory only
  // where it is not all blank, a target blank only where the code goes
  // showing partly (the single programmer); else AUTO PROGRAM's check
  // checks the used memory alone.
  bool blankAllFirst = false;
  // The blank check starts the progress bar at its whole check and fills
  // it only when it passed (the single programmer); else it fills it at
  // its end.
  bool blankProgressOnPass = false;
  // The retained data's restore ends its line done (or failed with the
  // engine's error) and shows on the erase lamp alone (the single
  // programmer); else it ends OK and lights each target's verify lamp.
  bool restoreShownAsErase = false;
  // The read lights its lamp running, then passed or failed (the single
  // programmer); else the read shows no lamp.
  bool readLampShown = false;
  // The read reads the IEEE address before the flash, and fails as that
  // read fails (the single programmer); else the edition reads it itself
  // or not at all.
  bool readReadsIeee = false;
  // The read starts the progress bar before its first part, moves it by
  // the pieces read over the masked bytes from address 0 and two more,
  // one percent ahead, and fills it when it passed (the single
  // programmer); else it moves by every piece taken over the masked bytes
  // of the flash.
  bool readProgressOnPass = false;
  // The read leaves the read-back image where it reads nothing (the single
  // programmer); else it empties the image first.
  bool readKeepsReadBack = false;
  // An unattended run takes the read error's question as no without
  // asking (the single programmer); else the observer answers it.
  bool readErrorUnattendedNo = false;
  // A step that failed returns the engine's error number its row gave (the
  // single programmer: its log and its end record it); else 0.
  bool engineErrorResult = false;
};

}  // namespace job
