// The gang adapter's lines for the engine's pin release, port set-up and
// power sequences (engine/target/power.h): the enable line G and the
// supply path to the targets; the port set-up waits for the next flush,
// the reset line is not held before the supply changes, and the supply
// settles by VccSettleTime, only when switched on.
#pragma once

#include "engine/target/power.h"

extern const AdapterPins kGangPins;
