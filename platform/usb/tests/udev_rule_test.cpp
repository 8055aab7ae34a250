// The udev rule for real adapters: the adapters of the maker's vendor id go
// to the local session's user (uaccess), and no mode opens them to every
// account of the machine.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace {

TEST(UdevRule, GivesTheAdaptersToTheSessionUserAndToNobodyElse) {
  std::ifstream file(std::string(YQD_SOURCE_DIR) + "/platform/usb/60-yqd.rules");
  ASSERT_TRUE(file) << "the rule file is missing";
  std::string rules;
  int ruleLines = 0;
  for (std::string line; std::getline(file, line);) {
    if (line.empty() || line[0] == '#') continue;
    ++ruleLines;
    rules += line + "\n";
  }
  EXPECT_EQ(ruleLines, 1) << rules;
  EXPECT_NE(rules.find("ATTR{idVendor}==\"1495\""), std::string::npos) << rules;
  EXPECT_NE(rules.find("TAG+=\"uaccess\""), std::string::npos) << rules;
  EXPECT_EQ(rules.find("MODE=\"0666\""), std::string::npos) << rules;
  // Nor any other mode that lets every account read or write the device.
  EXPECT_FALSE(std::regex_search(rules, std::regex("MODE[:+]?=\"0?[0-7][0-7][1-7]\""))) << rules;
}

}  // namespace
