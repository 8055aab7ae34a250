/*
 * Turns a message code into the text of a box and into the integer that the host receives. The
 * code indexes kDriverMessages; the low nibble of the row's flags chooses between silence, a
 * notice and a question, and for the first two the row's action chooses the answer.
 * MessageBoxResult takes its text from MessageText, so the wording and the answer come from the
 * same row.
 */
#include "idedriver/messages.h"

#include "platform/ui/backend.h"
#include "platform/ui/modal_door.h"

namespace idedriver {

namespace ui = platform::ui;

// A row's position is its message code, so inserting or reordering rows changes the meaning of the
// codes after it. Code 1, for example, reads {0, 1}: no box, and action 1 answers 0.
const DriverMessage kDriverMessages[kMessageCount] = {
    {0, 0, ""},
    {0, 1, ""},
    {0, 2, ""},
    {0, 3, ""},
    {1, 3, "DLL - ccYQDhil.so - not active or not found."},
    {1, 3,
     "DLL funtion in the ccYQDhil.so not found. \r\nCheck if it the latest version of the "
     "ccYQDhil.so is used."},
    {1, 3,
     "The YQD Programming Adapter has not been detected!!\r\nCheck YQD connection or USB driver "
     "installation."},
    {1, 3,
     "The YQD Adapter has been found, but with other then required YQD serial number.\r\nPlease "
     "check the selected YQD-SN under Debugger Extra Option - key -yqdSN.\r\nEnter correct SN or "
     "remove the -yqdSN option to get any available YQD adapter."},
    {1, 3, "Target's voltage supply is below 1.8 V!!\r\nCheck the target's Vcc supply."},
    {1, 3, "Target device has not been detected!!\r\nCheck YQD connection to target device."},
    {0x11, 3, "Unknown target device."},
    {0x12, 1, "The target device and selected MCU types are not the same."},
    {1, 0, "All hardware breakpoints already used."},
};

namespace {

constexpr const char* kTerminated = "\r\n\r\nProcedure terminated !\r\n\r\n Carvondelix Inc.\r\n";
constexpr const char* kContinue = "\r\n\r\nPress button to continue. \r\n\r\n Carvondelix Inc.\r\n";
constexpr const char* kQuestion =
    "\r\n\r\nPress OK to continue or CANCEL to exit.\r\n\r\n Carvondelix Inc.\r\n";

int ActionResult(int action) {
  switch (action) {
    case 0: return -1;
    case 1: return 0;
    case 2: return -2;
    default: return -4;
  }
}

std::string Body(const DriverMessage& m, const std::string& detail) {
  std::string text = m.text;
  // 0x11 & 0x10 is nonzero, so code 10 shows its text, a blank line and then the detail.
  if (m.flags & 0x10) text += "\r\n\r\n" + detail;
  return text;
}

}  // namespace

std::string MessageText(int code, const std::string& detail) {
  if (code < 0 || code >= kMessageCount) return {};
  const DriverMessage& m = kDriverMessages[code];
  switch (m.flags & 0xF) {
    case 1: return Body(m, detail) + (m.action != 0 ? kTerminated : kContinue);
    case 2: return Body(m, detail) + kQuestion;
    default: return {};
  }
}

int MessageBoxResult(int code, const std::string& detail) {
  if (code < 0 || code >= kMessageCount) return -1;
  const DriverMessage& m = kDriverMessages[code];
  switch (m.flags & 0xF) {
    case 1:
      ui::ModalDoor::MessageBox(MessageText(code, detail), kBoxCaption,
                                m.action != 0 ? ui::MB_OK | ui::MB_ICONERROR : ui::MB_OK);
      return ActionResult(m.action);
    // The button alone decides a question's answer. Code 11 carries action 1, but Cancel still
    // gives -1.
    case 2:
      return ui::ModalDoor::MessageBox(MessageText(code, detail), kBoxCaption, ui::MB_OKCANCEL) ==
                     ui::IDOK
                 ? 0
                 : -1;
    default:
      return ActionResult(m.action);
  }
}

}  // namespace idedriver
