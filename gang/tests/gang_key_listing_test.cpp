// The gang edition's key tables, row by row, against the listing checked in.
#include <gtest/gtest.h>

#include "engine/tests/key_table_listing.h"
#include "gang/app/gang_setup.h"

namespace gang {
namespace {

TEST(GangKeyListing, GangRowsKeepNameRangeDefaultAndOrder) {
  keylisting::ExpectListing("gang/tests/golden/keys/gang.keys", {{"gang", Gang_Key_Tables()}});
}

TEST(GangKeyListing, GangRowsStoreIntoTheirSettingsAndResetToTheirDefaults) {
  keylisting::ExpectStores("gang/tests/golden/keys/gang.stores", {{"gang", Gang_Key_Tables()}});
}

}  // namespace
}  // namespace gang
