// The family table: one row per family module, by family number. This is
// the one place in engine/target that knows the family modules (and the
// link's access row, which the debug-interface family defines); a new
// family is a folder of its own and one line here.
#include "engine/boot/boot_family.h"
#include "engine/ccdebug/family.h"
#include "engine/spi/spi_family.h"
#include "engine/target/family_ops.h"

namespace {

const TargetFamilyRow* g_familyRows[kFamilySlots] = {
    nullptr,            // kFamilyNone: reached as kFamilyDebug
    &g_debugFamilyRow,  // kFamilyDebug
    &g_spiFamilyRow,    // kFamilySpi
    &g_bootFamilyRow,   // kFamilyBoot
};
static_assert(kFamilyDebug == 1 && kFamilySpi == 2 && kFamilyBoot == 3);

}  // namespace

const TargetFamilyRow* Tgt_Family_Row(int32_t family) {
  return family >= 0 && family < kFamilySlots ? g_familyRows[family] : nullptr;
}

const TargetFamilyRow* Tgt_Set_Family_Row(int32_t family, const TargetFamilyRow* row) {
  if (family < 1 || family >= kFamilySlots) return nullptr;
  const TargetFamilyRow* previous = g_familyRows[family];
  g_familyRows[family] = row;
  return previous;
}

void Tgt_Clear_Family_Identities() {
  for (const TargetFamilyRow* row : g_familyRows) {
    if (row != nullptr && row->hooks.clearIdentity != nullptr) row->hooks.clearIdentity();
  }
}
