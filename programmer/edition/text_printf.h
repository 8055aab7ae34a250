// printf-style formatting into a std::string of any length, in the C
// locale's number forms.
#pragma once

#include <string>

namespace programmer {

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace programmer
