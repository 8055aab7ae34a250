// The gang programmer's edition record, and its installation: the
// programmer's Edition, the engine's gang profile, the gang key tables and
// device record 0.
#pragma once

#include "programmer/edition/edition.h"

namespace gang {

extern const programmer::Edition kTervanxEdition;

// The gang edition's setup hooks: the Target Enable flags go into
// TargetsEnableMask before a setup is written and come from it after one
// was read.
class GangEditionHooks final : public programmer::EditionHooks {
 public:
  void SetupBeforeWrite() override;
  void SetupAfterRead() override;
};

// Makes this process the gang programmer: the engine's gang profile, the
// gang key tables, record 0 and the edition record. Called once, before
// anything else runs.
void Gang_Edition_Install();

}  // namespace gang
