// The gang engine's side of a test on the bench. Header-only, as
// engine_session.h.
#pragma once

#include "engine/setup/edition.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/target_state.h"
#include "gang/engine/gang_state.h"

namespace testsupport {

// What a gang run leaves in the engine, back as a single-target run starts:
// the edition, the active lines, the run's state and the enabled targets.
// The setup's other keys are the caller's to reset (after this).
inline void Reset_Gang_Engine_State() {
  Engine_Set_Edition(kSingleEdition);
  g_targetLineBits.activeMask = 0x3F;
  g_gangRun = GangRunState{};
  g_setup.TargetsEnableMask = kAllTargets;
}

}  // namespace testsupport
