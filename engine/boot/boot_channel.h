// How the boot-loader steps reach their targets: a boot channel row. The
// steps (engine/boot/boot_family.h) are written once and send the same
// commands on every row; a row says how many targets one command reaches
// and how their answers come back. The link's row reaches one CC85xx per
// channel (MCU 0, and MCU 1 in pair mode); the gang adapter's row reaches up
// to six on channel 0 at once, each target's answer on a line of its own.
//
// Per-target answers land in columns: channel n's target t in column
// n * targets + t (the link's MCU n in column n, the gang's target t in
// column t).
#pragma once

#include <cstdint>

#include "engine/target/access.h"

struct BootChannel {
  const char* name;
  // Targets one command reaches: 1 for the link, kMaxTargets for the gang.
  int32_t targets;
  // A master and slave pair on channels 0 and 1 (TwoMCUEnable) is possible.
  bool pairs;
  // A type 7 adapter has its clock set to 1000 before the mode lines.
  bool clockOnType7;
  // When a probe finds some targets but not all: true, probe again at once
  // and take a second partial answer; false, go on with the next round and
  // take only the last round's answer.
  bool partialProbedAtOnce;

  // 1 when target t (of one channel) takes part; the answers of the others
  // read 0.
  int32_t (*active)(int32_t t);
  // Send what is queued and read the answer of the status request, or of
  // the answer read that was queued: `bytes` bytes of every target into
  // `records` (byte i of target t at i * targets + t). 0 when no answer came.
  int32_t (*receiveStatus)(int32_t bytes, uint8_t* records);
  int32_t (*receiveAnswer)(int32_t bytes, uint8_t* records);
  // After the last probe of a connect, with `answered` per column (1: the
  // target answered as a boot loader): keeps what the targets said, leaves
  // out the targets the connect does not go on with and returns the chip it
  // goes on with (0: none).
  int32_t (*take)(const TargetBytes& answered);
  // The result of a step from its per-column outcome `ok`; `row`, where
  // given, takes the outcome of every target taking part.
  int32_t (*verdict)(const TargetBytes& ok, uint8_t* row);
  // Where the family row's blank check and verification put each target's
  // outcome (the `row` of Boot_Blank_Check and Boot_Verify): the gang's
  // per-target result rows; the link keeps none (null).
  uint8_t* blankRow;
  uint8_t* verifyRow;
  // The ID word that the family row's IEEE read gives for a column: the
  // link's the master's as its connect kept it (g_bootMasterIdWord); the
  // gang's each target's from its device information (Boot_Id_Word).
  uint32_t (*idWord)(int32_t column);
};

// The link's row, kLinkBootChannel (declared in engine/target/access.h):
// MCU 0, and MCU 1 in pair mode.
