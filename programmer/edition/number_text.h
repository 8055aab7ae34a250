// Numbers shown in the window, written with a '.' whatever the user's
// locale says (the C locale's form).
#pragma once

#include <string>

namespace programmer {

// `value` with `decimals` digits after the point, padded with spaces on
// the left to at least `width` characters, as "%width.decimalsf" in the C
// locale.
std::string Fixed_Text(double value, int width, int decimals);

}  // namespace programmer
