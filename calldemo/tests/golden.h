// The golden transcripts of the call demonstrations: where they are and
// what of a run is masked before comparing (run times vary with the host,
// and the report names the folder where it looked for config.ini).
#pragma once

#include <regex>
#include <string>

namespace calldemo_golden {

inline const std::string kFolder = std::string(YQD_SOURCE_DIR) + "/calldemo/tests/golden/";
inline const std::string kCodeFile = std::string(YQD_SOURCE_DIR) + "/examples/cc2530-demo.hex";

inline std::string Masked(const std::string& text) {
  const std::string times = std::regex_replace(text, std::regex(R"(\d+\.\d+ sec)"), "#.### sec");
  return std::regex_replace(times, std::regex("\n [^\r\n]*/config\\.ini\r"), "\n <folder>/config.ini\r");
}

}  // namespace calldemo_golden
