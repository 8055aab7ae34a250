// What a run shows in the main window, for every room that shows something
// during one (the run, the serial numbers, the code-file reader): the
// window by role (RunWindow, which the main window implements) and the
// helpers that reach it, and the result sound and log entry of a run as the
// checks see them. Once the run is being stopped the helpers that show
// something leave the window alone (Set_Box aside).
#pragma once

#include <cstdint>
#include <string>

#include "job/roles.h"

namespace programmer {

// A check box that a run sets back.
enum class BoxRole : uint8_t {
  kCodeFileReload,
  kBankedCode,
  kTwoMcu,
};

// The lamp targets of the single programmer: the target, or the master of
// a pair, and the pair's slave.
inline constexpr int kMasterTarget = 0;
inline constexpr int kSlaveTarget = 1;

// What the procedures need of the main window: the status lamps, the
// banner, the fields and boxes by role (each window maps a role to its own
// control and a state to its own picture), the refreshes of the window
// that follow a run, and the serialization fields' edit state. The main
// dialog implements it; without one (tests of the frame alone) these do
// nothing.
class RunWindow {
 public:
  virtual ~RunWindow() = default;
  virtual void ShowLamp(job::LampRole role, int target, job::LampState state) = 0;
  // The state a lamp shows; kOff for a lamp the window does not have.
  virtual job::LampState LampShown(job::LampRole role, int target) const = 0;
  virtual void ShowBanner(job::BannerState state) = 0;
  virtual void RedrawLamps() = 0;
  virtual void ResetLamps() = 0;
  // Once a run has ended: a lamp still showing its step under way or
  // waiting shows that the step was not done.
  virtual void EndUnfinishedLamps() = 0;
  virtual void ShowDeviceInfoLine() = 0;
  virtual void ShowSpeedAndMemoryOption() = 0;
  virtual void ShowChecksumCaption(int32_t mode) = 0;
  virtual void RefreshStatusPanel() = 0;
  // Shows the next serial number and IEEE address after they were computed.
  virtual void ShowNextSerialValues() { RefreshStatusPanel(); }
  // Writes a field without counting it as the user's edit (the user may
  // type into the SN and IEEE fields), and reads one back.
  virtual void ShowField(job::FieldRole role, const std::string& text) = 0;
  virtual std::string FieldShown(job::FieldRole role) const = 0;
  virtual void SetBox(BoxRole role, bool checked) = 0;
  virtual bool SnEdited() const = 0;
  virtual bool IeeeEdited() const = 0;
  virtual void ClearEditFlags() = 0;
  virtual void ClearIeeeEdit() = 0;
  virtual void SetEditStates(int32_t state) = 0;
  // The balance counter less one, never below 0; shown in its field.
  virtual void CountDeviceDone() = 0;
  virtual void SetRepeat(int32_t code, const std::string& text) = 0;
};

// The main dialog's RunWindow, or nullptr.
RunWindow* Run_Window();

// A master and slave pair is being programmed.
bool Pair_Mode();
// The selected device is of the boot-command family.
bool Boot_Device();

// Window helpers of the procedures: a lamp by role (target 0 unless
// named), the lamp of target 0 and, in pair mode, of target 1, the two
// lamps of a pair by a step's result, the banner, every lamp redrawn, a
// field by role, a box, the step text field.
void Set_Lamp(job::LampRole role, job::LampState state);
void Set_Lamp(job::LampRole role, int target, job::LampState state);
void Set_Run_Lamps(job::LampRole role, job::LampState state);
// Both pass on 1, the master's alone on 16, the slave's alone on 32, both
// fail otherwise.
void Pair_Lamps(job::LampRole role, int32_t result);
job::LampState Lamp_Shown(job::LampRole role, int target = kMasterTarget);
void Set_Banner(job::BannerState state);
void Redraw_Lamps();
void Set_Field(job::FieldRole role, const std::string& text);
// A field's text, at most `max` characters ("" without a window).
std::string Field_Text(job::FieldRole role, size_t max);
void Set_Box(BoxRole role, bool checked);
// A field by control id, for the readers that still name the single
// window's controls.
void Set_Field(int id, const std::string& text);
void Step_Text(const std::string& text);
// The repeat action of NEXT and F5 after a procedure, and the next serial
// number and IEEE address shown once they were computed.
void Set_Repeat(int32_t code, const std::string& text);
void Show_Next_Serial_Values();
// True while boxes are answered without being shown.
bool Answers_Automatically();

// The result sound and the log entry of a run go through these, which
// remember the last calls for whoever checks them; the calls themselves
// go on to Play_Result_Sound and the log writer.
struct ResultCalls {
  int sounds = 0;
  int32_t lastSound = 0;
  int logs = 0;
  int32_t lastLogResult = 0;
};
ResultCalls Result_Calls();
void Result_Calls_Reset();
void Play_Run_Sound(int32_t kind);
void Note_Log_Result(int32_t result);

}  // namespace programmer
