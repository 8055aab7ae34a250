// The single-target key tables, row by row, against the listing checked in.
#include <gtest/gtest.h>

#include "engine/setup/setup_keys.h"
#include "engine/tests/key_table_listing.h"

namespace {

TEST(SetupKeyListing, SingleTargetRowsKeepNameRangeDefaultAndOrder) {
  keylisting::ExpectListing("engine/tests/golden/keys/single.keys",
                            {{"single", {SetupIntKey, SetupHexKey}}});
}

TEST(SetupKeyListing, SingleTargetRowsStoreIntoTheirSettingsAndResetToTheirDefaults) {
  keylisting::ExpectStores("engine/tests/golden/keys/single.stores",
                           {{"single", {SetupIntKey, SetupHexKey}}});
}

}  // namespace
