/*
 * Checks how a machine id text and drive letters become 32-bit numbers. Input that gives no
 * number, such as a missing file or a text that is too short, yields 0, so 0 means no number.
 * Drive c follows the machine id, d the root file system, and f has none.
 */
#include "platform/os/fingerprint.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>

namespace platform::os {
namespace {

TEST(Fingerprint, MachineIdFoldsItsFourWords) {
  char path[] = "/tmp/yqd-mid-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  struct Case {
    const char* text;
    uint32_t number;
  } cases[] = {
      {"0123456789abcdef0011223344556677\n", 0x01234567u ^ 0x89abcdefu ^ 0x00112233u ^ 0x44556677u},
      {"0123456789ABCDEF0011223344556677", 0x01234567u ^ 0x89abcdefu ^ 0x00112233u ^ 0x44556677u},
      {"0123", 0},  // too short: unusable
      {"", 0},
  };
  for (const Case& c : cases) {
    // The unnamed stream closes at the end of this statement, so the text is in the file before
    // MachineIdNumber opens it.
    std::ofstream(path) << c.text;
    EXPECT_EQ(MachineIdNumber(path), c.number) << c.text;
  }
  unlink(path);
  EXPECT_EQ(MachineIdNumber(path), 0u) << "a missing file gives nothing";
}

TEST(Fingerprint, DrivesGiveStableNumbers) {
  EXPECT_EQ(VolumeSerialNumber('c'), MachineIdNumber("/etc/machine-id"));
  EXPECT_EQ(VolumeSerialNumber('C'), VolumeSerialNumber('c'));
  EXPECT_EQ(VolumeSerialNumber('d'), FileSystemNumber("/"));
  EXPECT_NE(VolumeSerialNumber('d'), 0u);
  EXPECT_EQ(VolumeSerialNumber('d'), VolumeSerialNumber('D'));
  EXPECT_EQ(VolumeSerialNumber('e'), VolumeSerialNumber('e'));
  EXPECT_EQ(VolumeSerialNumber('f'), 0u);
  EXPECT_EQ(FileSystemNumber("/nonexistent-folder"), 0u);
}

}  // namespace
}  // namespace platform::os
