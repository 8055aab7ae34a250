// The user's guide opens with the preferences' PDF reader; a missing file
// or a reader that cannot start is reported, never silently ignored.
#include "programmer/files/documents.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/ui/headless.h"
#include "platform/ui/types.h"
#include "programmer/files/preferences.h"

namespace programmer {
namespace {

namespace ui = platform::ui;

// Every case goes through Open_Document with one shared headless backend, so the result is judged
// by how many message boxes that call added, not by the total.
TEST(Documents, TheGuideOpensOrTheBoxSaysWhy) {
  ui::HeadlessBackend headless;
  ui::ScopedBackend useUi(headless);
  // The process id in the name keeps test processes running at the same time out of each other's
  // folder.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("yqd-documents-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string guide = (folder / "Manual.pdf").string();
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before any case opens it.
  std::ofstream(guide) << "%PDF-1.4\n";

  struct Case {
    std::string path;
    std::string reader;  // "true" starts and ends at once
    std::string why;     // empty: no box
  };
  const Case cases[] = {
      {guide, "true", ""},
      {(folder / "Missing.pdf").string(), "true", "does not exist"},
      {guide, (folder / "no-such-reader").string(), "no-such-reader"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " with " + c.reader);
    const size_t before = headless.MessageBoxes().size();
    g_preferences.PDF_ReaderFileName = c.reader;
    // The answer has to be queued before Open_Document, since the box comes up during that call.
    if (!c.why.empty()) headless.AnswerMessageBox(ui::IDOK, "Cannot open");
    Open_Document(c.path);
    const auto boxes = headless.MessageBoxes();
    if (c.why.empty()) {
      EXPECT_EQ(boxes.size(), before);
    } else {
      // This one must be an ASSERT: with no box at all, boxes.back() below would read from an
      // empty vector.
      ASSERT_EQ(boxes.size(), before + 1);
      EXPECT_NE(boxes.back().text.find(c.path), std::string::npos);
      EXPECT_NE(boxes.back().text.find(c.why), std::string::npos) << boxes.back().text;
    }
  }
  // The preferences are global and outlive this test, so the last case's reader path must not stay
  // in them.
  g_preferences.PDF_ReaderFileName.clear();
  EXPECT_TRUE(headless.ScriptProblems().empty());
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace programmer
