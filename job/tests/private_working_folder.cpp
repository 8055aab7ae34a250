#include "programmer/tests/private_working_folder.h"

namespace {
// Made when the test program starts, before any test runs.
const bool kInPlace = !programmer::testing::ProcessWorkingFolder().Path().empty();
}  // namespace
