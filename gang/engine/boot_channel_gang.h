// The gang adapter's boot channel row: every boot-loader command goes out
// once on channel 0 for all selected targets; each target's answer comes
// back on its own line and is split per target. The gang has no master and
// slave pairing.
#pragma once

#include "engine/boot/boot_channel.h"

extern const BootChannel kGangBootChannel;
