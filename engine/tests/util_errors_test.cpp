/*
 * Checks that the error lookup gives one text for a code and its negative, with CR LF added, and
 * an empty string for codes without a row.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <set>

#include "engine/util/errors.h"

namespace {

TEST(EngineErrors, TextsBySignedCodes) {
  EXPECT_EQ(Engine_Error_Text(630), "Flash segment blank check failed\r\n");
  EXPECT_EQ(Engine_Error_Text(-630), "Flash segment blank check failed\r\n");
  EXPECT_EQ(Engine_Error_Text(600), "Communication intialization with target device error.\r\n");
  EXPECT_EQ(Engine_Error_Text(-5), "");
  EXPECT_EQ(Engine_Error_Text(-499), "");
  EXPECT_EQ(Engine_Error_Text(0), "");
  EXPECT_EQ(Engine_Error_Text(1), "");
  EXPECT_EQ(Engine_Error_Text(16), "");
  EXPECT_EQ(Engine_Error_Text(503), "");
  // Negating INT32_MIN overflows a 32-bit int, so the lookup has to cope with it when it ignores
  // the sign.
  EXPECT_EQ(Engine_Error_Text(INT32_MIN), "");
}

TEST(EngineErrors, TableIsWellFormed) {
  std::set<int32_t> codes;
  int rows = 0;
  // A row with code 0 ends the table, so no real error can use that code.
  for (const EngineErrorRecord* r = g_engineErrors; r->code != 0; ++r, ++rows) {
    EXPECT_TRUE(codes.insert(r->code).second) << r->code;
    EXPECT_GE(r->code, 500);
    EXPECT_GT(std::strlen(r->text), 0u);
    EXPECT_EQ(Engine_Error_Text(r->code), std::string(r->text) + "\r\n");
  }
  EXPECT_EQ(rows, 29);
}

}  // namespace
