// The sample control library as a script's caller sees it: loaded by path,
// F_Control looked up by name and called with a buffer the caller owns.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/os/library.h"

namespace {

using ControlFn = int32_t (*)(int32_t, int32_t, char*);

// The built library itself is tested, so it has to be in the binary folder before these tests run.
const std::string kLibrary = std::string(YQD_BINARY_DIR) + "/bin/Nexctl.so";

// The output of a command line, or what went wrong.
std::string Output(const std::string& command) {
  std::string out;
  // popen runs the command through the shell, which is why callers can add 2>&1 and find a tool's
  // error text in the result.
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "cannot run " + command;
  // A line longer than 511 characters arrives in several pieces, which the loop joins again.
  std::array<char, 512> chunk{};
  while (std::fgets(chunk.data(), chunk.size(), pipe) != nullptr) out += chunk.data();
  // The exit status is dropped; a failed command shows only through its text.
  pclose(pipe);
  return out;
}

// A failed ASSERT in SetUp keeps the test body from running, so the bodies can call control_
// without checking it. library_ stays a member because control_ points into the loaded library.
class Nexctl : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(library_.Load(kLibrary, "", &error)) << error;
    control_ = library_.Function<ControlFn>("F_Control", &error);
    ASSERT_NE(control_, nullptr) << error;
  }
  platform::os::Library library_;
  ControlFn control_ = nullptr;
};

TEST_F(Nexctl, AnswersEachCodeWithItsTextAndResult) {
  struct Case {
    int32_t code;
    int32_t value;
    const char* text;
    int32_t result;
  };
  // Code 1 ignores its value, here 99. For code 3 the number has at least three digits and the
  // sign is not counted among them: 7 gives 007, -5 gives -005.
  const Case cases[] = {
      {0, 0, "UNIT TURN-OFF", 1},
      {1, 99, "UNIT TURN-ON", 1},
      {2, 0, " any message, warnning etc", 0},
      {3, 7, " configuration setup 007", 0},
      {3, 1234, " configuration setup 1234", 0},
      {3, -5, " configuration setup -005", 0},
      {3, INT32_MIN, " configuration setup -2147483648", 0},
  };
  for (const Case& c : cases) {
    std::array<char, 1024> buffer;
    // The filler makes a write beyond the text visible, as the byte after the terminating zero
    // must still be '#'.
    buffer.fill('#');
    EXPECT_EQ(control_(c.code, c.value, buffer.data()), c.result) << c.code << " " << c.value;
    EXPECT_STREQ(buffer.data(), c.text) << c.code << " " << c.value;
    // Nothing written past the text's terminating zero.
    EXPECT_EQ(buffer[std::strlen(c.text) + 1], '#');
  }
}

TEST_F(Nexctl, TheLongestTextFitsThirtyThreeBytes) {
  // The fixed part has 21 characters and -2147483648 has 11, together 32, so the terminating zero
  // takes the last of the 33 bytes.
  std::array<char, 33> exact;
  exact.fill('#');
  control_(3, INT32_MIN, exact.data());
  EXPECT_EQ(std::strlen(exact.data()), 32u);
}

TEST_F(Nexctl, UnknownCodesLeaveTheBufferAsPassed) {
  for (int32_t code : {4, -1, 100, INT32_MIN}) {
    std::array<char, 64> buffer;
    buffer.fill('x');
    buffer.back() = 0;
    // The whole array is compared later, so a change at any position would be found, not just one
    // in the text.
    const std::array<char, 64> before = buffer;
    EXPECT_EQ(control_(code, 3, buffer.data()), 0) << code;
    EXPECT_EQ(buffer, before) << code;
  }
}

// Plain TEST, without the fixture: these checks read the file with command line tools and do not
// load it.
TEST(NexctlFile, ExportsOnlyFControl) {
  const std::string symbols = Output("nm -D --defined-only " + kLibrary + " 2>&1");
  EXPECT_EQ(symbols.find("U "), std::string::npos);
  // One line, a text symbol named F_Control.
  ASSERT_EQ(std::count(symbols.begin(), symbols.end(), '\n'), 1) << symbols;
  // A capital T marks a global symbol in the code section.
  EXPECT_NE(symbols.find(" T F_Control\n"), std::string::npos) << symbols;
}

TEST(NexctlFile, CarriesItsVersionInANote) {
  const std::string notes = Output("readelf -n " + kLibrary + " 2>&1");
  // Owner "Nexctl", type 1, the text "1.0.0.1" and its zero.
  const size_t owner = notes.find("  Nexctl  ");
  ASSERT_NE(owner, std::string::npos) << notes;
  // The search starts at the owner's name, so a match in a note printed before it does not count.
  // NT_VERSION is readelf's name for type 1.
  EXPECT_NE(notes.find("NT_VERSION", owner), std::string::npos) << notes;
  EXPECT_NE(notes.find("31 2e 30 2e 30 2e 31 00", owner), std::string::npos) << notes;
  const std::string dynamic = Output("readelf -d " + kLibrary + " 2>&1");
  EXPECT_NE(dynamic.find("[Nexctl.so]"), std::string::npos) << dynamic;
}

}  // namespace
