// The gang programmer's access to its targets: the gang engine's rows
// (job/gang_rows.h) with the programmer's pins, entry and IEEE read, and
// the engine's coarser sequences the programmer drives its steps with
// (the page erase walk by the setup, the blank walks, the read-back
// verification over the whole flash). Each step's per-target result
// stays in the engine's rows, which the run's over-all result reads.
#pragma once

#include "job/access.h"

namespace gang {

extern const job::Access kGangProgrammerAccess;

}  // namespace gang
