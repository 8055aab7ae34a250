/*
 * Carries out the single programmer's serial-number, label, IEEE address and lock-bit steps, with
 * the hooks that run when an erase or a read begins. The values pass between steps through the
 * shared series object from Current_Serial(): what the chip holds, what the window's fields say
 * and what this chip is to get. Preparing a serial number reads the label first, looks for
 * conflicts, lets the operator settle them in the editor, and only then writes and reads back.
 * Boot-family chips leave most of this early and use the master, slave and pairing words instead.
 */
#include "programmer/run/steps.h"

#include <algorithm>
#include <array>
#include <optional>

#include "engine/boot/boot_family.h"
#include "engine/ccdebug/flash.h"
#include "engine/code/code_file.h"
#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/device/families.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/dispatch.h"
#include "engine/target/flash_data.h"
#include "engine/target/loops.h"
#include "engine/target/target_state.h"
#include "engine/util/errors.h"
#include "engine/util/timing.h"
#include "platform/ui/backend.h"
#include "platform/ui/dialog.h"
#include "platform/ui/modal_door.h"
#include "platform/ui/types.h"
#include "programmer/dialogs/adapter_selector.h"
#include "programmer/dialogs/serial_dialogs.h"
#include "programmer/edition/app_state.h"
#include "programmer/edition/pending.h"
#include "programmer/files/code_file_read.h"
#include "programmer/files/log_file.h"
#include "programmer/run/frame.h"
#include "programmer/run/single_run.h"
#include "programmer/run/worker.h"
#include "programmer/serial/ieee_sn_list.h"
#include "programmer/serial/serial_number.h"
#include "programmer/show/result_sound.h"
#include "programmer/show/run_text.h"

// The steps are SingleRun's: inside them the run's own Say, Done, Ok and
// Ask (the job's words, its questions) would hide the programmer's, so the
// steps name the programmer's report and boxes (programmer::Say...) as
// they have always said their lines.
namespace programmer {

namespace {

namespace ui = platform::ui;
using job::FieldRole;
using job::LampRole;
using job::LampState;

constexpr uint64_t kAllOnes = ~uint64_t{0};

std::string PairMasterText() {
  // The 32-bit word is shown as two halves of four hex digits: 0x1234ABCD gives "1234-ABCD".
  return Format("Master ID %4.4X-%4.4X", g_bootMasterIdWord >> 16, g_bootMasterIdWord & 0xFFFF);
}

std::string PairSlaveText() {
  return Format("Slave %4.4X-%4.4X P:%4.4X-%4.4X", g_bootSlaveIdWord >> 16,
                g_bootSlaveIdWord & 0xFFFF, g_bootPairingId >> 16, g_bootPairingId & 0xFFFF);
}

}  // namespace

void Steps_State_Reset() {
  Current_Serial().ResetRun();
}

// ------------------------------------------------------------------- IEEE

void SingleRun::ChooseIeee(int32_t /*form*/) {
  // The boot family never takes its address from the field; without a pair, the value to write is
  // left as it was.
  if (Boot_Device()) {
    if (Pair_Mode()) job::Run::ieeeWritten[0] = g_bootMasterIdWord;
    return;
  }
  SerialNumbering& serial = Current_Serial();
  std::string text = Field_Text(FieldRole::kIeee, 38);
  if (g_setup.IEEEAddressOption == 4) text = serial.readIeeeText;
  serial.runIeee = Ieee_Addr_From_Text(1, text);
  // The field gets the parsed value back, so the operator sees the address that will be written
  // rather than the text as typed.
  Set_Field(FieldRole::kIeee, Hex64_To_Text(true, serial.runIeee));
  job::Run::ieeeWritten[0] = serial.runIeee;
}

void SingleRun::ShowIeeeWritten() {
  if (!Boot_Device()) Field(FieldRole::kReadIeee, 0, Hex64_To_Text(1, job::Run::ieeeWritten[0]));
}

bool SingleRun::WritesPairing() const {
  return Pair_Mode();
}

std::string SingleRun::IeeeWriteLine(bool combined) const {
  const uint64_t value = job::Run::ieeeWritten[0];
  // The combined wording is chosen before the pair is looked at, so it names no value even for a
  // slave.
  if (combined) return "Writing Code & IEEE address.....";
  if (Pair_Mode()) {
    const auto low = static_cast<uint32_t>(value);
    return Format("  WR Paired-ID to Slave: %4.4X-%4.4X", low >> 16, low & 0xFFFF);
  }
  return "WR-IEEE: " + Hex64_To_Text(0, value);
}

std::string SingleRun::IeeeFieldText(int target, uint64_t value) const {
  if (!Boot_Device()) return job::Run::IeeeFieldText(target, value);
  return target == 0 ? PairMasterText() : PairSlaveText();
}

void CheckIeeeEdit() {
  SerialNumbering& serial = Current_Serial();
  // Cleared before the early return, so options other than 5 and 6 leave no IEEE conflict from an
  // earlier chip.
  serial.ieeeUsed = 0;
  RunWindow* window = Run_Window();
  if (g_setup.IEEEAddressOption != 5 && g_setup.IEEEAddressOption != 6) {
    if (window != nullptr) window->ClearIeeeEdit();
    return;
  }
  serial.runIeee = Ieee_Addr_From_Text(true, Field_Text(FieldRole::kIeee, 40));
  const uint64_t next = serial.nextIeee;
  // An edit counts as a conflict only when it changed the value: typing the series' next address
  // again passes.
  if (window != nullptr && window->IeeeEdited() && serial.runIeee != next) serial.ieeeUsed = 1;
  if (Used_List_Has_Ieee(serial.runIeee)) serial.ieeeUsed = 1;
  // A chip whose address reads as all ones is exempt from this comparison.
  if (g_targetIeeeAddress != kAllOnes &&
      (g_targetIeeeAddress != serial.runIeee || g_targetIeeeAddress != next)) {
    serial.ieeeUsed = 1;
  }
  // The edit mark is cleared only after the test above has used it, so the next chip starts
  // unedited.
  if (window != nullptr) window->ClearIeeeEdit();
  // Without a conflict the series' next address replaces whatever the field held; with one, the
  // field's address stays for the editor to show.
  if (serial.ieeeUsed == 0) {
    serial.runIeee = next;
    Set_Field(FieldRole::kIeee, Hex64_To_Text(1, next));
  }
}

// ---------------------------------------------------------- serial number

int32_t SingleRun::ReadLabel() {
  SerialNumbering& serial = Current_Serial();
  serial.targetModelText.clear();
  // With both settings off this succeeds without connecting; the model text is already cleared,
  // while the serial text keeps its last value.
  if (g_setup.SerializationEnable == 0 && g_setup.ModelTextEnable == 0) return 1;
  if (Connect() != 1) return 0;
  Step_Text("Reading Target Label");
  programmer::Say("Reading Target Label.................");
  int32_t r = serial.ReadLabel();
  if (r == 633) {
    programmer::Ask("Read error!!", "Error", ui::MB_OK | ui::MB_ICONERROR);
    programmer::Done(633);
    return 0;
  }
  serial.targetModelText =
      Model_Bytes_To_Text(g_setup.ModelDataType == 1, g_setup.ModelTextSize, serial.modelReadBytes);
  // Bit 0 of the read means a serial number was found, and 0x10 is added to tell SerialNumber so:
  // 1 becomes 0x11. Otherwise bit 0 is set anyway, because callers take 0 as failure: 0 becomes 1.
  if ((r & 1) != 0) {
    serial.targetSnText = serial.readText;
    r |= 0x10;
  } else {
    serial.targetSnText = "????";
    r |= 1;
  }
  programmer::Done(1);
  return r;
}

int32_t SingleRun::ReadBackLabel() {
  SerialNumbering& serial = Current_Serial();
  const int32_t status = serial.snStatus;
  const int32_t source = serial.snSource;
  const int32_t r = ReadLabel();
  serial.snStatus = status;
  serial.snSource = source;
  return r;
}

// With `write` 0 the number is only prepared, and the IEEE address is checked along with it; with
// 1 it is also written to the flash. Returns 1 at once when serialization is off or the chip is of
// the boot family.
int32_t SingleRun::SerialNumber(int32_t write) {
  SerialNumbering& serial = Current_Serial();
  serial.snUsed = 0;
  // Each chip's record starts from what this chip holds.
  serial.snStatus = 0;
  serial.ieeeStatus = 0;
  RunWindow* window = Run_Window();
  if (g_setup.SerializationEnable == 0) return 1;
  if (Boot_Device()) return 1;
  if (g_barcodeStart != 0) Set_Field(FieldRole::kSerial, g_barcodeText);
  serial.runText = Field_Text(FieldRole::kSerial, 256);
  const bool edited = window != nullptr && window->SnEdited();
  if (edited && Used_List_Has_Sn(serial.runText)) serial.snUsed = 1;
  const int32_t label = ReadLabel();
  if (label == 0) return 0;
  // A label result of 0x11 has a bit of 0x30 set, so a chip that already holds a number counts as
  // a conflict; a result of 1 does not. An edited number goes to the editor even when the used
  // list lacks it.
  if ((label & 0x30) != 0 || edited) serial.snUsed = 1;
  if (write == 0) CheckIeeeEdit();
  if (serial.snUsed != 0 || serial.ieeeUsed != 0) {
    // The editor shows what is in conflict; the operator's choice is what
    // this chip gets.
    serial.snConflict = serial.snUsed;
    serial.ieeeConflict = serial.ieeeUsed;
    serial.editText = serial.runText;
    serial.editIeee = serial.runIeee;
    // Leaving the editor with a nonzero result gives 15, before snPrepared is set or anything is
    // written.
    if (Open_Sn_Editor() != 0) return 15;
    serial.runText = serial.editText;
    if (write == 0) {
      serial.runIeee = serial.editIeee;
      Set_Field(FieldRole::kIeee, Hex64_To_Text(1, serial.runIeee));
    }
    Set_Field(FieldRole::kSerial, serial.runText);
  }
  snPrepared = true;
  // Parsed from the field again, since the editor's choice has just been put there; the bytes
  // written below come from this parse.
  serial.ParseText(Field_Text(FieldRole::kSerial, 260));
  // Gives 1 here: a failed label read has already returned, and each other result of ReadLabel has
  // bit 0 set.
  if (write == 0) return label & 1;

  Step_Text("Writing Serial Number");
  programmer::Say("Writing Serial Number - " + serial.runText);
  int32_t r = Tgt_Write_Block(g_setup.SNStartAddress, serial.MemoryBytes(), serial.MemoryCount());
  if (r == 1 && g_setup.ModelTextEnable == 1) {
    // The model text goes out only after the number was written, and its length is held to 0 to 32
    // bytes whatever the setup says.
    r = Tgt_Write_Block(g_setup.ModelTextStartAddr, g_code.modelBytes,
                        std::clamp(g_setup.ModelTextSize, 0, 32));
  }
  // Marked even when the write failed, since part of it may have reached the flash.
  g_app.writtenSinceErase |= 2;
  programmer::Done(r);
  // The read-back's own result is dropped; the lamp and the return value follow the write.
  ReadBackLabel();
  if (r == 1) {
    Set_Lamp(LampRole::kSerial, LampState::kPassed);
    // The series hears of the chip only after a successful write, and before the window shows the
    // next values.
    serial.DevicePassed(g_targetIeeeAddress);
    if (window != nullptr && !Run_Stopping()) window->ShowNextSerialValues();
  } else {
    Set_Lamp(LampRole::kSerial, LampState::kFailed);
  }
  return r;
}

// ------------------------------------------------------------------ erase

bool SingleRun::EraseStarts(int32_t all) {
  programmer::Progress(0);
  // Calls InitCommunication directly because Connect works once per run. If it fails, the record
  // of written flash stays, as nothing was erased.
  if (all == 1 && InitCommunication() == 0) return false;
  g_app.writtenSinceErase = 0;
  return true;
}

// ------------------------------------------------------------ lock bits

int32_t SingleRun::ConnectAndReportLockBits(int32_t report) {
  if (Connect() != 1) return 0;
  if (report != 1) return 1;
  if (Boot_Device()) {
    // The boot family's lock state is read, not reported.
    Tgt_Read_Lock_Bits();
  } else {
    // Only room for the bytes that ReportLockBits takes; they are not used afterwards.
    std::array<uint8_t, job::kMaxTargets> bytes{};
    ReportLockBits(bytes);
  }
  return 1;
}

// ------------------------------------------------------------------- read

void SingleRun::ReadStarts() {
  // The label's result is dropped, so a failed label read does not by itself stop the read that
  // follows.
  ReadLabel();
}

}  // namespace programmer
