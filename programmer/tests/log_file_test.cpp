// The production log in simulated time: file names by day and by month,
// the header and the colon-framed numbers, numbering continued after a
// restart, a FAILED entry, pair entries, a run across midnight, and a log
// that cannot be written showing up in the run's report.
#include "programmer/files/log_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/os/clock.h"
#include "platform/os/local_time.h"
#include "platform/os/sound.h"
#include "programmer/edition/pending.h"
#include "programmer/files/preferences.h"
#include "programmer/edition/report.h"
#include "programmer/show/result_sound.h"
#include "programmer/serial/serial_number.h"
#include "programmer/tests/setup_test_window.h"

namespace programmer {
namespace {

using platform::os::MakeLocalTime;
using platform::os::ScopedLocalTime;
using testing::ReadWhole;

constexpr char kProgram[] = "Quelvane-CC";

// The entry counter and the preferences are global, so the fixture sets them before each test.
// Time moves when a test advances clock_, which lets entries be compared to the second.
class LogFile : public testing::SetupFixture {
 protected:
  LogFile() : useClock_(clock_) {
    // Zero stands for a program that has just started: the first entry then takes its number from
    // what the log file holds, or 1 in a new file.
    g_logEntryNumber = 0;
    g_preferences.LogFileEnable = 1;
    g_preferences.NewLogFileEveryDay = 1;
    g_preferences.LogFileName = File("line3");
  }
  ~LogFile() override { g_logEntryNumber = 0; }

  // An AUTO PROGRAM run's entry, as the procedure hands it over: the SN
  // text is what was read back from the target.
  int32_t Passed(uint64_t ieee = 0x00124B0001020304ull) {
    // The serial text is fetched at the time of the call, so a test sets Current_Serial().readText
    // before it calls Passed. The default IEEE value is printed in groups of four hex digits,
    // 0012.4B00.0102.0304.
    return Log_Write_Result(kProgram, 1, 0x0001F2E3, 4096, "CC2510F32", Current_Serial().readText, ieee, "QV-1",
                            "/fw/app.hex");
  }

  platform::os::VirtualClock clock_;
  platform::os::ScopedClock useClock_;
};

TEST_F(LogFile, FileNamesByDayAndByMonth) {
  const platform::os::LocalTime day = MakeLocalTime(2026, 12, 15, 10, 0, 0);
  struct Case {
    std::string name;
    int32_t daily;
    std::string file;
  };
  // The date goes between the name and its extension, and .txt is added where there is none.
  // Monthly files leave out the day.
  const Case cases[] = {
      {"/logs/line3", 1, "/logs/line3-2026-12-15.txt"},
      {"/logs/line3.log", 1, "/logs/line3-2026-12-15.log"},
      {"/logs/line3", 0, "/logs/line3-2026-12.txt"},
      {"/logs.d/line3", 0, "/logs.d/line3-2026-12.txt"},  // a dot in the folder only
  };
  for (const Case& c : cases) {
    g_preferences.LogFileName = c.name;
    g_preferences.NewLogFileEveryDay = c.daily;
    EXPECT_EQ(Log_File_Name(day), c.file) << c.name;
  }
}

TEST_F(LogFile, ANewFileGetsTheHeaderAndNumberedEntries) {
  ScopedLocalTime at(MakeLocalTime(2026, 12, 15, 9, 5, 7));
  Current_Serial().readText = "20260001";
  ASSERT_EQ(Passed(), 1);
  // 61 seconds in microseconds: 09:05:07 becomes 09:06:08 in the second entry.
  clock_.Advance(61'000'000);
  Current_Serial().readText.clear();
  // A result of 0 gives the FAILED line, and the empty serial text, zero IEEE value and empty
  // model leave out their lines.
  ASSERT_EQ(Log_Write_Result(kProgram, 0, 0x0001F2E3, 4096, "CC2510F32", "", 0, "", "/fw/app.hex"),
            1);
  // The whole file is compared, so CRLF line ends and spacing count. An entry ends by writing the
  // number of the next one, which is why two entries leave an open number 3 with no text after it.
  EXPECT_EQ(ReadWhole(File("line3-2026-12-15.txt")),
            "========  Log File for Quelvane-CC  =======\r\n\r\n"
            ":     1: Date: 15.Dec.2026 Time: 09:05:07      PASS\r\n"
            "  MCU:  CC2510F32\r\n"
            "  SN:   20260001\r\n"
            "  IEEE:           0012.4B00.0102.0304\r\n"
            "  Model,Revision: QV-1\r\n"
            "  CodeFileName:   /fw/app.hex\r\n"
            "  CodeFile->CS:   0x0001F2E3   Size: 4096 bytes\r\n"
            "\r\n"
            ":     2: Date: 15.Dec.2026 Time: 09:06:08      FAILED !!!!\r\n"
            "  MCU:  CC2510F32\r\n"
            "  CodeFileName:   /fw/app.hex\r\n"
            "  CodeFile->CS:   0x0001F2E3   Size: 4096 bytes\r\n"
            "\r\n"
            ":     3: ");
}

TEST_F(LogFile, NumberingContinuesAfterARestart) {
  ScopedLocalTime at(MakeLocalTime(2026, 12, 15, 9, 0, 0));
  // Eleven entries leave the open number 12 in the file, so the restart also has to cope with two
  // digits.
  for (int i = 0; i < 11; ++i) ASSERT_EQ(Passed(), 1);
  g_logEntryNumber = 0;  // the program starts again
  ASSERT_EQ(Passed(), 1);
  const std::string text = ReadWhole(File("line3-2026-12-15.txt"));
  EXPECT_NE(text.find("\r\n:    12: Date:"), std::string::npos);
  // The header's own "Log File for" starts at offset 10, so a search from 20 passes it and would
  // find a second header.
  EXPECT_EQ(text.find("Log File for", 20), std::string::npos);  // one header
  EXPECT_EQ(text.substr(text.size() - 9), ":    13: ");
}

TEST_F(LogFile, PairEntriesCarryTheIdsAndBothCodeFiles) {
  ScopedLocalTime at(MakeLocalTime(2026, 3, 1, 14, 30, 0));
  g_preferences.NewLogFileEveryDay = 0;
  // The three IDs are master, slave and paired; the paired one equals the master's here. Each is
  // split into two groups, so 0x85310001 prints as 8531.0001.
  ASSERT_EQ(
      Log_Write_Pair_Result(kProgram, 1, 0x11112222, 0x33334444, 1000, 2000, "CC8530", 0x8530ABCD,
                            0x85310001, 0x8530ABCD, "/fw/master.bin", "/fw/slave.bin"),
      1);
  ASSERT_EQ(Log_Write_Pair_Result(kProgram, 1, 1, 2, 3, 4, "CC8530", 0, 0, 0, "/m", "/s"), 1);
  const std::string text = ReadWhole(File("line3-2026-03.txt"));
  EXPECT_NE(text.find(":     1: Date: 01.Mar.2026 Time: 14:30:00      PASS\r\n"
                      "  MCU:  CC8530\r\n"
                      "  Master-ID: 8530.ABCD\r\n"
                      "  Slave-ID:  8531.0001   Paired-ID: 8530.ABCD\r\n"
                      "  MasterCodeFileName: /fw/master.bin\r\n"
                      "  MasterCodeFile  ->  CS: 0x11112222   Size: 1000 bytes\r\n"
                      "  SlaveCodeFileName:  /fw/slave.bin\r\n"
                      "  SlaveCodeFile   ->  CS: 0x33334444   Size: 2000 bytes\r\n"
                      "\r\n:     2: Date"),
            std::string::npos);
  // Without IDs the ID lines are left out.
  EXPECT_NE(text.find("PASS\r\n  MCU:  CC8530\r\n  MasterCodeFileName: /m\r\n"), std::string::npos);
}

TEST_F(LogFile, ARunAcrossMidnightStartsTheNewDaysFileWithItsHeader) {
  ScopedLocalTime at(MakeLocalTime(2026, 12, 31, 23, 59, 30));
  ASSERT_EQ(Passed(), 1);
  ASSERT_EQ(Passed(), 1);
  clock_.Advance(45'000'000);  // 00:00:15 on New Year's Day
  ASSERT_EQ(Passed(), 1);
  const std::string before = ReadWhole(File("line3-2026-12-31.txt"));
  const std::string after = ReadWhole(File("line3-2027-01-01.txt"));
  // Both entries before midnight are in the old file. Its open number 3 stays without an entry,
  // because the next one goes to the new day's file.
  EXPECT_EQ(before.substr(before.size() - 9), ":     3: ");
  // rfind with position 0 can match at the very start alone, so this checks that the new file
  // begins with the header and numbers from 1 again.
  EXPECT_EQ(after.rfind("========  Log File for Quelvane-CC  =======\r\n\r\n"
                        ":     1: Date: 01.Jan.2027 Time: 00:00:15      PASS\r\n",
                        0),
            0u);
  EXPECT_EQ(after.substr(after.size() - 9), ":     2: ");
}

TEST_F(LogFile, LoggingOffWritesNothingAndAFailureIsAWarningInTheReport) {
  ScopedLocalTime at(MakeLocalTime(2026, 12, 15, 9, 0, 0));
  g_preferences.LogFileEnable = 0;
  // Logging switched off gives 1, the same result as a written entry, so the caller sees no
  // failure.
  EXPECT_EQ(Passed(), 1);
  EXPECT_TRUE(std::filesystem::is_empty(folder_));

  g_preferences.LogFileEnable = 1;
  // A one-character name is treated as no name at all, with its own result 1000.
  g_preferences.LogFileName = "x";
  Report_Clear();
  EXPECT_EQ(Passed(), 1000);
  EXPECT_NE(Report_Text().find("Warning: no log file name"), std::string::npos);

  // The folder does not exist, so the write fails with 0, and the report names the full dated
  // path.
  g_preferences.LogFileName = File("no such folder/line3");
  Report_Clear();
  EXPECT_EQ(Passed(), 0);
  EXPECT_EQ(Report_Text(), "Warning: the log entry could not be written to " +
                               File("no such folder/line3-2026-12-15.txt") + "\r\n");
}

// What the end of an AUTO PROGRAM run does with its result: the log entry
// of the device, then the result sound.
int32_t EndOfRun(int32_t result) {
  // A result other than 1 is logged as failed, 602 for example. The return value of the log call
  // is dropped, so a failed write cannot replace the run's result.
  Log_Write_Result(kProgram, result == 1 ? 1 : 0, 0x00ABCDEF, 512, "CC2530F256", Current_Serial().readText, 0,
                   "", "/fw/app.hex");
  Play_Result_Sound(result == 1 ? kSoundPassed : kSoundFailed);
  return result;
}

TEST_F(LogFile, TheEndOfARunLogsThenSoundsAndKeepsItsResult) {
  using platform::os::RecordingSoundPort;
  RecordingSoundPort sounds;
  platform::os::ScopedSoundPort useSounds(sounds);
  ScopedLocalTime at(MakeLocalTime(2026, 12, 15, 11, 0, 0));
  Current_Serial().readText = "1234";
  EXPECT_EQ(EndOfRun(1), 1);
  EXPECT_EQ(EndOfRun(602), 602);
  const std::string text = ReadWhole(File("line3-2026-12-15.txt"));
  EXPECT_NE(text.find("PASS\r\n  MCU:  CC2530F256\r\n  SN:   1234\r\n"), std::string::npos);
  EXPECT_NE(text.find(":     2: Date: 15.Dec.2026 Time: 11:00:00      FAILED !!!!"),
            std::string::npos);
  EXPECT_EQ(sounds.Events().size(), 4u + 2u);  // the rising beeps, then the falling ones
  EXPECT_EQ(sounds.Events().back(), RecordingSoundPort::Tone(450, 60));

  // A log that cannot be written changes neither the result nor the sound.
  g_preferences.LogFileName = File("gone/line3");
  // Empties the record so that the four beeps counted next belong to this run alone.
  sounds.Clear();
  Report_Clear();
  EXPECT_EQ(EndOfRun(1), 1);
  EXPECT_EQ(sounds.Events().size(), 4u);
  EXPECT_NE(Report_Text().find("Warning: the log entry could not be written"), std::string::npos);
}

TEST_F(LogFile, AnUnreadableClockGivesTheZeroDate) {
  // An empty LocalTime stands for a clock that could not be read. The entry is still written with
  // result 1, and the file name carries the same zero date as the entry.
  ScopedLocalTime at(platform::os::LocalTime{});
  ASSERT_EQ(Passed(), 1);
  const std::string text = ReadWhole(File("line3-0000-01-00.txt"));
  EXPECT_NE(text.find("Date: 00.Jan.0000 Time: -01:-01:-01      PASS"), std::string::npos);
}

}  // namespace
}  // namespace programmer
