// The library's key tables, gang and single-target build, row by row,
// against the listing checked in.
#include <gtest/gtest.h>

#include "apilib/api_edition.h"
#include "engine/tests/key_table_listing.h"

namespace {

TEST(ApiKeyListing, BothBuildsKeepNameRangeDefaultAndOrder) {
  keylisting::ExpectListing("apilib/tests/keys/golden/api.keys",
                            {{"gang", kApiGangEdition.keys}, {"single", kApiSingleEdition.keys}});
}

}  // namespace
