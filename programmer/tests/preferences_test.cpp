// prefer.ini read and written, the Preferences dialog driven headless
// (edit, OK, the file, reading it back; Cancel; the delay field; Enter),
// and the result sounds on the recording sound port.
#include "programmer/files/preferences.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/sound.h"
#include "programmer/files/log_file.h"
#include "programmer/dialogs/preferences_dialog.h"
#include "programmer/edition/report.h"
#include "programmer/show/result_sound.h"
#include "programmer/tests/setup_test_window.h"

namespace programmer {
namespace {

using platform::os::RecordingSoundPort;
using testing::ReadWhole;
using testing::WriteWhole;
namespace p = prefs_ids;

class Preferences : public testing::SetupFixture {
 protected:
  // Preferences_Load reads this file from the working folder, so one left behind would feed the
  // next test. Removing a file that was never written is no error.
  ~Preferences() override { std::filesystem::remove("prefer.ini"); }
};

TEST_F(Preferences, LoadReadsKeysWithoutRegardToCaseAndClampsThem) {
  // Among the rules tried here: 70000 is cut to 65535 and -1 raised to 0, blanks between key and
  // value are skipped while those inside a path stay, and names that are too long are cut to their
  // limits.
  WriteWhole("prefer.ini",
             "pcspeaker 0\n"
             "PowerCycleDelay\t\t70000\n"
             "SoundEnable -1\n"
             "DisplayErrorOnce 1\n"
             "LogFileEnable\n"  // no value: ignored
             "Sound2FileName\t\t/home/line/my sounds/ok.wav\n"
             "LogFileName " +
                 std::string(900, 'l') +
                 "\n"
                 "Sound1FileName " +
                 std::string(300, 's') +
                 "\n"
                 "Unknown 5\n");
  // Set to differ from the default 0, so that the line without a value is seen to change nothing.
  g_preferences.LogFileEnable = 1;
  Preferences_Load();
  EXPECT_EQ(g_preferences.PCSpeaker, 0);
  EXPECT_EQ(g_preferences.PowerCycleDelay, 65535);
  EXPECT_EQ(g_preferences.SoundEnable, 0);
  EXPECT_EQ(g_preferences.DisplayErrorOnce, 0);  // its maximum is 0
  EXPECT_EQ(g_preferences.LogFileEnable, 1);
  EXPECT_EQ(g_preferences.Sound2FileName, "/home/line/my sounds/ok.wav");
  EXPECT_EQ(g_preferences.LogFileName,
            std::string(kLogFileNameMax, 'l'));  // the dialog's limit too
  EXPECT_EQ(g_preferences.Sound1FileName, std::string(kPreferenceTextMax, 's'));
  EXPECT_EQ(g_preferences.BeepOkEnable, 1);  // not named: unchanged
}

TEST_F(Preferences, AMissingFileKeepsEveryValue) {
  // The default is 1, so a load that fell back to the defaults would show here.
  g_preferences.BeepOkEnable = 0;
  g_preferences.LogFileName = "/logs/x";
  Preferences_Load();
  EXPECT_EQ(g_preferences.BeepOkEnable, 0);
  EXPECT_EQ(g_preferences.LogFileName, "/logs/x");
}

TEST_F(Preferences, SaveWritesTheFileLayout) {
  g_preferences.PowerCycleDelay = 250;
  g_preferences.LogFileName = "/logs/line3";
  g_preferences.Sound3FileName = "/s/warn.wav";
  // No file exists yet, so this load leaves the three values set above alone.
  Preferences_Load();  // fixes the path
  Preferences_Save();
  // The comparison is byte for byte: lines end in CR LF, and numbers are padded to three places
  // with one blank after them, so 1 gets two blanks in front and 250 none.
  EXPECT_EQ(ReadWhole("prefer.ini"),
            "ReportHistory\t\t  1 \r\n"
            "BeepOkEnable\t\t  1 \r\n"
            "PCSpeaker\t\t  1 \r\n"
            "SoundEnable\t\t  0 \r\n"
            "LogFileEnable\t\t  0 \r\n"
            "NewLogFileEveryDay\t\t  0 \r\n"
            "DisplayErrorOnce\t\t  0 \r\n"
            "PromptForPowerCycle\t\t  1 \r\n"
            "PromptForFirstPageErase_coreM0only\t\t  1 \r\n"
            "PowerCycleDelay\t\t250 \r\n"
            "LogFileName\t\t\t/logs/line3\r\n"
            "Sound1FileName\t\t\r\n"
            "Sound2FileName\t\t\r\n"
            "Sound3FileName\t\t/s/warn.wav\r\n"
            "PDF_ReaderFileName\t\r\n"
            "TOOL1_filename\t\t\r\n");
}

TEST_F(Preferences, TheDialogEditsSavesAndTheFileReadsBack) {
  RecordingSoundPort sounds;
  platform::os::ScopedSoundPort useSounds(sounds);
  // Any number but 0 would do: the 0 expected at the end then shows that the entry number was
  // taken anew.
  g_logEntryNumber = 7;
  // These steps run inside Preferences_Dialog below, while the dialog is open.
  ui_.OnModal(p::kDialog, [this](platform::ui::Dialog& d) {
    EXPECT_TRUE(d.IsChecked(p::kSpeakerEnable));
    EXPECT_EQ(d.Text(p::kPowerCycleDelay), "100");
    EXPECT_FALSE(d.IsVisible(p::kTool));  // no tool named
    EXPECT_FALSE(d.IsEnabled(p::kLogName));
    ui_.Click(d, p::kSpeakerEnable);
    ui_.Click(d, p::kSoundEnable);
    ui_.Click(d, p::kLogEnable);  // takes effect at once
    EXPECT_EQ(g_preferences.LogFileEnable, 1);
    EXPECT_TRUE(d.IsEnabled(p::kLogName));
    ui_.Click(d, p::kLogDaily);
    EXPECT_EQ(g_preferences.NewLogFileEveryDay, 1);
    ui_.Type(d, p::kLogName, "/logs/line 3.log");
    // The answer has to be queued before the click, because the browse button opens the file
    // dialog during that click.
    ui_.AnswerFileDialog("/snd/ok.wav");
    ui_.Click(d, p::kOkBrowse);
    EXPECT_EQ(g_preferences.Sound2FileName, "/snd/ok.wav");  // stored at once
    ui_.Click(d, p::kOkPlay);
    // The field takes hexadecimal too, and on leaving it is rewritten in decimal: 0x64 becomes
    // 100. A negative entry becomes 0.
    ui_.Type(d, p::kPowerCycleDelay, "0x64");
    ui_.Leave(d, p::kPowerCycleDelay);
    EXPECT_EQ(d.Text(p::kPowerCycleDelay), "100");
    ui_.Type(d, p::kPowerCycleDelay, "-5");
    ui_.Leave(d, p::kPowerCycleDelay);
    EXPECT_EQ(d.Text(p::kPowerCycleDelay), "0");
    // The blank inside is dropped, giving 1500. The field is not left explicitly this time, so the
    // value has to be taken by Enter or OK.
    ui_.Type(d, p::kPowerCycleDelay, "1 500");
    ui_.Key(d, {platform::ui::VK_RETURN, 0});  // Enter does not close
    EXPECT_TRUE(d.IsOpen());
    ui_.Click(d, p::kOk);
  });
  Preferences_Dialog();
  EXPECT_EQ(ui_.FileDialogs().at(0).request.filter, "Sound (*.wav)|*.wav||");
  // Exactly one event is expected, from the play button; browsing and OK make no sound.
  EXPECT_EQ(sounds.Events(),
            (std::vector<RecordingSoundPort::Event>{RecordingSoundPort::File("/snd/ok.wav")}));
  EXPECT_EQ(g_preferences.PCSpeaker, 0);
  EXPECT_EQ(g_preferences.SoundEnable, 1);
  EXPECT_EQ(g_preferences.PowerCycleDelay, 1500);
  EXPECT_EQ(g_preferences.LogFileName, "/logs/line 3.log");
  EXPECT_EQ(g_logEntryNumber, 0);  // read from the file again

  const std::string saved = ReadWhole("prefer.ini");
  // Four digits overrun the padding of three places, and the trailing blank stays.
  EXPECT_NE(saved.find("PowerCycleDelay\t\t1500 \r\n"), std::string::npos);
  // The globals are reset so that the values checked below have to come from the file.
  testing::ResetSetupState();
  Preferences_Load();
  EXPECT_EQ(g_preferences.PCSpeaker, 0);
  EXPECT_EQ(g_preferences.SoundEnable, 1);
  EXPECT_EQ(g_preferences.LogFileEnable, 1);
  EXPECT_EQ(g_preferences.NewLogFileEveryDay, 1);
  EXPECT_EQ(g_preferences.PowerCycleDelay, 1500);
  EXPECT_EQ(g_preferences.LogFileName, "/logs/line 3.log");
  EXPECT_EQ(g_preferences.Sound2FileName, "/snd/ok.wav");
}

TEST_F(Preferences, CancelKeepsWhatTookEffectAtOnceButWritesNothing) {
  ui_.OnModal(p::kDialog, [this](platform::ui::Dialog& d) {
    ui_.Click(d, p::kLogEnable);
    ui_.Click(d, p::kSpeakerEnable);  // taken only by OK
    ui_.Click(d, platform::ui::IDCANCEL);
  });
  Preferences_Dialog();
  EXPECT_EQ(g_preferences.LogFileEnable, 1);
  // The speaker box was cleared in the dialog, but without OK the preference keeps its 1.
  EXPECT_EQ(g_preferences.PCSpeaker, 1);
  EXPECT_FALSE(std::filesystem::exists("prefer.ini"));
}

TEST_F(Preferences, ResultSoundsPlayTheFileThenTheBeepsOfTheirKind) {
  using Event = RecordingSoundPort::Event;
  RecordingSoundPort sounds;
  platform::os::ScopedSoundPort useSounds(sounds);
  g_preferences.Sound1FileName = "/s/error.wav";
  g_preferences.Sound2FileName = "/s/ok.wav";
  g_preferences.Sound3FileName = "/s/warning.wav";
  g_preferences.SoundEnable = 1;
  struct Case {
    int32_t kind;
    int32_t beepOk;
    std::vector<Event> events;
  };
  // Each list gives the file first, then the tones. BeepOkEnable at 0 silences the tones of a pass
  // but not those of a failure. The notice kind shares the failure's file, with a single tone of
  // its own, and 5, which matches no kind, plays nothing.
  const Case cases[] = {
      {kSoundPassed,
       1,
       {RecordingSoundPort::File("/s/ok.wav"), RecordingSoundPort::Tone(600, 70),
        RecordingSoundPort::Tone(800, 70), RecordingSoundPort::Tone(1100, 70),
        RecordingSoundPort::Tone(1400, 70)}},
      {kSoundPassed, 0, {RecordingSoundPort::File("/s/ok.wav")}},
      {kSoundFailed,
       0,
       {RecordingSoundPort::File("/s/error.wav"), RecordingSoundPort::Tone(600, 60),
        RecordingSoundPort::Tone(450, 60)}},
      {kSoundNotice,
       1,
       {RecordingSoundPort::File("/s/error.wav"), RecordingSoundPort::Tone(800, 70)}},
      {kSoundWarning,
       1,
       {RecordingSoundPort::File("/s/warning.wav"), RecordingSoundPort::Tone(600, 70)}},
      {5, 1, {}},
  };
  for (const Case& c : cases) {
    // The port collects events until it is cleared, so each case has to start empty.
    sounds.Clear();
    g_preferences.BeepOkEnable = c.beepOk;
    Play_Result_Sound(c.kind);
    EXPECT_EQ(sounds.Events(), c.events) << "kind " << c.kind;
  }
  // Sound files off, beeps off.
  sounds.Clear();
  g_preferences.SoundEnable = 0;
  Play_Result_Sound(kSoundFailed);
  // PCSpeaker is still on here, so the failure's two tones remain without the file; clearing it
  // next leaves nothing to play.
  EXPECT_EQ(sounds.Events().size(), 2u);
  g_preferences.PCSpeaker = 0;
  sounds.Clear();
  Play_Result_Sound(kSoundFailed);
  EXPECT_TRUE(sounds.Events().empty());
}

}  // namespace
}  // namespace programmer
