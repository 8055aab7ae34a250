// The published call binding (selector/include/yqd_sel_calls.h) agrees with
// this build's export table: the same names with the same ordinals, and
// each row's pointer type is the export's own type. Checked when the
// selector compiles, so the binding cannot drift from the exports.
#include <string_view>
#include <type_traits>

#include "selector/export_table.h"
#include "selector/include/yqd_sel_calls.h"
#include "selector/selector.h"

namespace {

struct ExportRow {
  std::string_view name;
  int32_t ordinal;
};

#define SEL_CHECK_EXPORT_ROW(name, f, ...) ExportRow{#name, f},
#if defined(YQD_SEL_GANG)
constexpr ExportRow kExports[] = {SEL_GANG_EXPORTS(SEL_CHECK_EXPORT_ROW)};
#define SEL_BINDING_COLUMN(gang, single) (gang)
#define SEL_BINDING_OWN YQD_SEL_CALLS_GANG
#else
constexpr ExportRow kExports[] = {SEL_SINGLE_EXPORTS(SEL_CHECK_EXPORT_ROW)};
#define SEL_BINDING_COLUMN(gang, single) (single)
#define SEL_BINDING_OWN YQD_SEL_CALLS_SINGLE
#endif
#undef SEL_CHECK_EXPORT_ROW

// The export table's ordinal of a name, 0 when the build has no such export.
constexpr int32_t OrdinalOf(std::string_view name) {
  for (const ExportRow& row : kExports) {
    if (row.name == name) return row.ordinal;
  }
  return 0;
}

// Every row of the binding: its ordinal in this build is the table's (0 for
// the other build's rows, which this build must not export).
#define SEL_CHECK_ORDINAL(name, gang, single, result, params)                          \
  static_assert(OrdinalOf(#name) == SEL_BINDING_COLUMN(gang, single),                  \
                "F_" #name ": the binding's ordinal differs from the export table");
YQD_SEL_CALLS(SEL_CHECK_ORDINAL)
#undef SEL_CHECK_ORDINAL

// The rows this build exports: the binding's type is the export's.
#define SEL_CHECK_TYPE(name, gang, single, result, params)            \
  static_assert(std::is_same_v<decltype(&F_##name), YqdSelFn_##name>, \
                "F_" #name ": the binding's type differs from the export");
YQD_SEL_CALLS_BOTH(SEL_CHECK_TYPE)
SEL_BINDING_OWN(SEL_CHECK_TYPE)
#undef SEL_CHECK_TYPE

// And nothing of the export table is left out of the binding.
#define SEL_COUNT_ROW(...) +1
constexpr int kBindingRows = 0 YQD_SEL_CALLS_BOTH(SEL_COUNT_ROW) SEL_BINDING_OWN(SEL_COUNT_ROW);
#undef SEL_COUNT_ROW
static_assert(kBindingRows == static_cast<int>(sizeof kExports / sizeof kExports[0]),
              "the binding and the export table have different rows");

}  // namespace
