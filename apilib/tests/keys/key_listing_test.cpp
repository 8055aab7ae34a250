// The library's key tables, gang and single-target build, row by row,
// against the listing checked in.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "apilib/api_edition.h"
#include "apilib/api_setup.h"
#include "engine/tests/key_table_listing.h"

namespace {

TEST(ApiKeyListing, BothBuildsKeepNameRangeDefaultAndOrder) {
  keylisting::ExpectListing("apilib/tests/keys/golden/api.keys",
                            {{"gang", kApiGangEdition.keys}, {"single", kApiSingleEdition.keys}});
}

TEST(ApiKeyListing, BothBuildsStoreIntoTheirSettingsAndResetToTheirDefaults) {
  keylisting::ExpectStores("apilib/tests/keys/golden/api.stores",
                           {{"gang", kApiGangEdition.keys}, {"single", kApiSingleEdition.keys}});
}

// The indexes of the setup block in this build (the single-target one):
// the setting each stores into ("(own)": a key of the library's own), its
// start value and the value the setup reset gives it ("kept": none).
TEST(ApiKeyListing, BlockIndexesKeepTheirSettingsStartAndResetValues) {
  const ::Setup kept = g_setup;  // ::Setup: testing::Test has a Setup too
  const std::map<size_t, std::string> names = keylisting::SettingNames();
  constexpr int32_t kUntouched = 0x5A5A5A5A;
  auto name = [&names](const int32_t* setting) -> std::string {
    const char* at = reinterpret_cast<const char*>(setting);
    const char* setup = reinterpret_cast<const char*>(&g_setup);
    if (at < setup || at >= setup + sizeof g_setup) return "(own)";
    const auto found = names.find(static_cast<size_t>(at - setup));
    return found == names.end() ? "(own)" : found->second;
  };
  Api_Setup_Start_Values();
  std::vector<std::string> lines;
  for (int32_t index = 1; index <= kApiLastIndex; ++index) {
    int32_t* setting = Api_Setting(index);
    lines.push_back(std::to_string(index));
    if (setting == nullptr) {
      lines.back() += " (unknown)";
      continue;
    }
    lines.back() += " " + name(setting) + " start " + std::to_string(*setting);
    *setting = kUntouched;
  }
  Api_Setup_Reset();
  std::string listing;
  for (int32_t index = 1; index <= kApiLastIndex; ++index) {
    if (const int32_t* setting = Api_Setting(index)) {
      lines[index - 1] += *setting == kUntouched ? " reset kept" : " reset " + std::to_string(*setting);
    }
    listing += lines[index - 1] + "\n";
  }
  g_setup = kept;
  seqtrace::ExpectGolden("apilib/tests/keys/golden/api.block", {{"single block", listing}});
}

}  // namespace
