// The words of a run that differ between the editions; each edition has
// one table of them, as it has always worded them.
#pragma once

namespace job {

struct Texts {
  // The endings of a step's line.
  const char* done;    // the step ran
  const char* ok;      // a check passed
  const char* failed;  // the step or check failed
  // The whole-flash blank check's line.
  const char* allBlank;
  // Lines about one target of several begin " Target n:"; a one-target
  // edition's begin with a blank.
  bool namesTarget;
  // The caption of the box that tells of a flash read that failed.
  const char* readErrorCaption;
  // The line of a write ended because the serial number or model text
  // overlaps the code.
  const char* overlapTerminated = "  Writing procedure terminated .........";
  // The lock bits step's line (the single programmer's has more dots).
  const char* lockBits = "Writing Lock bits ................";
  // A step's failed line goes on with the text of the engine's error number
  // (500 and up) that its row returned (the single programmer); else it
  // ends at "failed".
  bool engineErrorTexts = false;
  // The read IEEE field of a target whose read failed or that did not
  // connect (the single programmer: "????"); null: a read that failed shows
  // what it read, a target not connected nothing.
  const char* ieeeUnread = nullptr;
  // Each part of a step shows its own step text (the retained data's read
  // and restore, the whole and the used blank check: the single
  // programmer); else the step's text stands for its parts.
  bool showsParts = false;
  // The box of a read that failed is a warning (the single programmer);
  // else an error.
  bool readErrorWarns = false;
};

}  // namespace job
