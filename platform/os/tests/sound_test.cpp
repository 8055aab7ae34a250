/*
 * Plays sounds through a list of player programs and checks which one gets the file. FakePlayer is
 * a script that writes its arguments to a file; PlayFile returns after the player ends, so the
 * test can read that file at once. The other tests swap in a recording port for one scope and
 * check the exit status that RunAndWait returns.
 */
#include "platform/os/sound.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/os/process.h"

namespace platform::os {
namespace {

namespace fs = std::filesystem;

// A folder with a stand-in player that writes the arguments it got, one a
// line, into "played.txt"; the sound port waits for it to end.
class FakePlayer {
 public:
  FakePlayer() {
    char dir[] = "/tmp/yqd-snd-XXXXXX";
    folder_ = mkdtemp(dir) ? dir : "";
    player_ = folder_ + "/player";
    std::ofstream(player_) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                           << folder_ << "/played.txt'\n";
    // The stream in the statement above has closed by now, so the script is complete before it
    // becomes executable.
    chmod(player_.c_str(), 0700);
  }
  ~FakePlayer() {
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  std::string Played() const {
    // A missing played.txt reads as an empty string, which the tests take to mean that no player
    // ran.
    std::ifstream in(folder_ + "/played.txt");
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::string folder_, player_;
};

TEST(Sound, TheSystemPortPlaysAFileThroughThePlayerAndWaits) {
  FakePlayer fake;
  const std::string wav = fake.folder_ + "/done sound.wav";
  std::ofstream(wav) << "RIFF";
  // The first name cannot be found, so the port must go on to the second.
  SystemSoundPort port({"yqd-no-such-player", fake.player_});
  EXPECT_TRUE(port.PlayFile(wav));
  EXPECT_EQ(fake.Played(), wav + "\n") << "the path is one argument, blank and all";

  // The record of the first run is removed, or it would hide whether the three refused calls below
  // started the player.
  fs::remove(fake.folder_ + "/played.txt");
  EXPECT_FALSE(port.PlayFile(fake.folder_ + "/absent.wav"));
  EXPECT_FALSE(port.PlayFile(fake.folder_));
  EXPECT_FALSE(port.PlayFile(""));
  EXPECT_EQ(fake.Played(), "") << "nothing played";

  // An installed player that fails hands the file to the next.
  SystemSoundPort fallback({"false", fake.player_});
  EXPECT_TRUE(fallback.PlayFile(wav));
  EXPECT_EQ(fake.Played(), wav + "\n");
  SystemSoundPort failing({"false"});
  // When the last player in the list fails too, there is no other to try and the call reports
  // failure.
  EXPECT_FALSE(failing.PlayFile(wav));

  SystemSoundPort none({"yqd-no-such-player"});
  EXPECT_FALSE(none.PlayFile(wav));
  none.Beep(600, 70);  // silent
}

TEST(Sound, TheRecordingPortRecordsAndCanBeInstalled) {
  RecordingSoundPort rec;
  {
    ScopedSoundPort use(rec);
    EXPECT_EQ(&CurrentSoundPort(), &rec);
    CurrentSoundPort().PlayFile("/s/ok.wav");
    CurrentSoundPort().Beep(600, 70);
    CurrentSoundPort().Beep(800, 70);
  }
  // The end of the scope takes the recorder out of use, yet rec still holds its events since it
  // was declared outside.
  EXPECT_NE(&CurrentSoundPort(), &rec);
  EXPECT_EQ(rec.Events(),
            (std::vector<RecordingSoundPort::Event>{RecordingSoundPort::File("/s/ok.wav"),
                                                    RecordingSoundPort::Tone(600, 70),
                                                    RecordingSoundPort::Tone(800, 70)}));
  rec.Clear();
  EXPECT_TRUE(rec.Events().empty());
}

TEST(Process, RunAndWaitGivesTheExitStatus) {
  std::string error;
  // The program's own exit status comes back as it is. A program that cannot be started gives -1,
  // which no exit status can equal.
  EXPECT_EQ(RunAndWait({"sh", "-c", "exit 3"}, &error), 3);
  EXPECT_EQ(RunAndWait({"true"}, &error), 0);
  EXPECT_EQ(RunAndWait({"/nonexistent/program"}, &error), -1);
  EXPECT_NE(error.find("/nonexistent/program"), std::string::npos) << error;
  EXPECT_EQ(RunAndWait({}, &error), -1);
  EXPECT_NE(FindProgram("sh"), "");
  EXPECT_EQ(FindProgram("sh")[0], '/');
  EXPECT_EQ(FindProgram("yqd-no-such-program"), "");
}

}  // namespace
}  // namespace platform::os
