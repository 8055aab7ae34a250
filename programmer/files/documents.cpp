/*
 * Opens a document in an outside viewer and shows a message box when that fails.
 */
#include "programmer/files/documents.h"

#include <filesystem>
#include <system_error>

#include "platform/os/process.h"
#include "platform/ui/types.h"
#include "programmer/edition/message_box.h"
#include "programmer/files/preferences.h"

namespace programmer {

void Open_Document(const std::string& path) {
  std::string why;
  std::error_code ec;
  // With ec a failed query returns false instead of throwing, so a folder or an unreachable path
  // also ends in this message.
  if (!std::filesystem::is_regular_file(path, ec)) {
    why = "The file does not exist.";
  } else if (platform::os::OpenWithViewer(path, g_preferences.PDF_ReaderFileName, &why)) {
    return;
  }
  Message_Box_Auto("Cannot open\r\n" + path + "\r\n\r\n" + why, "User's Guide",
                   platform::ui::MB_OK | platform::ui::MB_ICONERROR);
}

}  // namespace programmer
