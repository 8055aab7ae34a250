// What a run's steps ask of the targets: one table per way of reaching
// them (the gang library's six targets through the bit-parallel transfers,
// the single-target library's one). Targets are numbered 0..5; a
// single-target table knows target 0 only. Masks are TargetMasks (bit t:
// target t + 1).
//
// A call that forms a per-target outcome puts the targets that passed into
// *ok; a failure that cannot be told per target leaves *ok at 0.
//
// The rows at the end name the engine's coarser sequences, which one
// edition drives in place of the step's piece-by-piece loop over the rows
// above; a table without them leaves them null and the step loops.
#pragma once

#include <cstdint>

namespace job {

struct Access {
  int32_t targets;  // 6 or 1
  // The targets still taking part (their lines active, the target open).
  uint8_t (*active)();
  // Narrows (or sets) the targets taking part.
  void (*setActive)(uint8_t targets);
  // The adapter's firmware: 1 present (loaded when needed), else 0.
  int32_t (*checkFirmware)();
  void (*initPort)();
  void (*releasePins)();
  // Debug entry and identification of every active target: states[t] 0
  // not connected, 1 connected, 2 debug access blocked. 1 when some target
  // connected; the targets left active are the connected ones.
  int32_t (*enter)(uint8_t states[6]);
  // The whole flash of every active target.
  int32_t (*massErase)(uint8_t* ok);
  // The page holding addr on every active target: 1, or 0 when a target
  // did not finish.
  int32_t (*erasePage)(int32_t addr);
  // Blank check of [addr, addr + len): the blank targets into *blank.
  int32_t (*blankRange)(int32_t addr, int32_t len, uint8_t* blank);
  // Writes the write image under the write mask over [addr, addr + len):
  // 1, 0, or 2 when the range lies beyond the chip's flash (the user was
  // told before the write).
  int32_t (*writeRange)(int32_t addr, int32_t len, uint8_t* ok);
  // Verification by sums on the targets, over the verify mask.
  int32_t (*verifySums)(uint8_t* ok);
  // Read-back verification of one piece (at most 1024 bytes): 1, 0 when a
  // target differs, 4 when the read failed; the targets that match into *ok.
  int32_t (*verifyPiece)(int32_t addr, int32_t len, uint8_t* ok);
  // Reads a piece (at most 1024 bytes) into the read-back image: 1, or 4
  // when it could not be read (the read asks whether to go on); any other
  // number (the single programmer's engine: 0, a read that failed) ends
  // the read with it.
  int32_t (*readPiece)(int32_t addr, int32_t len);
  // The read-back byte of target t.
  uint8_t (*readBack)(int32_t t, int32_t addr);
  // Flash bytes of every active target: out[i * targets + t]. 1, or 0.
  int32_t (*readCode)(int32_t addr, uint8_t* out, int32_t len);
  // Lock byte per target (0 locked, else the byte or 0xFF).
  int32_t (*readLock)(uint8_t bytes[6]);
  int32_t (*writeLock)(uint8_t* ok);
  // IEEE addresses: read into values; write values (combined: the page
  // rewrite when the location is not blank). 1, or 16, 18, 20, 22.
  int32_t (*ieeeRead)(uint64_t values[6]);
  int32_t (*ieeeWrite)(const uint64_t values[6], bool combined);
  // Retained range: read, and restore after an erase (*ok: the targets
  // that hold their saved bytes).
  int32_t (*retainRead)();
  int32_t (*retainRestore)(uint8_t* ok);
  // The same data to every active target's flash.
  int32_t (*writeFlash)(int32_t addr, const uint8_t* data, int32_t len);
  // The measured clock is not usable on these targets, which the write
  // leaves out (null: the engine marks such a target's write failed).
  uint8_t (*badClock)();
  // The targets the user enabled (a single target: 1).
  uint8_t (*enabled)();
  // Empties the read-back image before a read or a read-back verify.
  void (*clearReadBack)();

  // ---- the engine's coarser sequences (null: the step loops)
  // The page erase by the setup's erase mode (nothing, the used pages, the
  // user's pages or the whole flash) in one walk: 1, else 0.
  int32_t (*erasePages)(uint8_t* ok) = nullptr;
  // The blank walk over the whole flash, which leaves off when no target
  // is blank: the blank targets into *blank.
  int32_t (*blankAll)(uint8_t* blank) = nullptr;
  // The used-memory check: a page that is not blank is read back, and a
  // target passes (into *blank) when its flash is blank wherever the code
  // goes. `known` 1 (the BLANK CHECK procedure): a page whose state the
  // whole check found is taken as found, where the engine keeps it.
  int32_t (*blankUsed)(int32_t known, uint8_t* blank) = nullptr;
  // The read-back verification in one walk (the gang programmer's over the
  // whole flash in kilobytes from address 0; the single programmer's page
  // by page over the pages to verify, on a read-back image emptied first,
  // up to the first page that fails): the matching targets into *ok.
  int32_t (*verifyReadBack)(uint8_t* ok) = nullptr;
  // The targets that still hold their retained bytes (null: every one).
  uint8_t (*retained)() = nullptr;
  // The chip's information area, read before its flash (the single
  // programmer's): 1, or 633 when it could not be read, which asks as a
  // piece that could not be read asks (null: no area is read).
  int32_t (*readInfo)() = nullptr;
};

}  // namespace job
