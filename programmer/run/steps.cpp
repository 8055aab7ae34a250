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

bool FamilyDebug() {
  return g_targetFamily == kFamilyDebug || g_targetFamily == kFamilyNone;
}

std::string PairMasterText() {
  return Format("Master ID %4.4X-%4.4X", g_bootMasterIdWord >> 16, g_bootMasterIdWord & 0xFFFF);
}

std::string PairSlaveText() {
  return Format("Slave %4.4X-%4.4X P:%4.4X-%4.4X", g_bootSlaveIdWord >> 16,
                g_bootSlaveIdWord & 0xFFFF, g_bootPairingId >> 16, g_bootPairingId & 0xFFFF);
}

// Pages of the page table whose flag (write or verify) is set.
int32_t FlaggedPages(bool verify) {
  int32_t n = 0;
  for (int32_t i = 0; i < g_code.pageCount; ++i)
    n += (verify ? g_code.pages[i].verify : g_code.pages[i].write) ? 1 : 0;
  return n;
}

int32_t PageProgress(int32_t k, int32_t n) {
  return 100 * k / (n + 1) + 1;
}

void ShowReadIeee(const std::string& text) {
  Current_Serial().readIeeeText = text;
  Set_Field(FieldRole::kReadIeee, text);
}

// A question whose Yes accepts an image or a read with parts missing. An
// attended user chooses; a run that answers its own boxes answers No.
bool AcceptIncomplete(const std::string& text, const std::string& caption, uint32_t icon) {
  if (Answers_Automatically()) return false;
  return programmer::Ask(text, caption, ui::MB_YESNO | icon) == ui::IDYES;
}

}  // namespace

void Steps_State_Reset() {
  Current_Serial().ResetRun();
}

// ------------------------------------------------------------------- IEEE

int32_t SingleRun::ReadIeeeAddress(int32_t force) {
  ShowReadIeee("");
  const bool boot = Boot_Device();
  if (force != 1 && !boot && g_setup.IEEEAddressOption == 0) return 1;
  int32_t r = Connect();
  if (r == 1) {
    Step_Text("Reading IEEE Address");
    programmer::Say("Reading IEEE Address.................");
    r = Tgt_Read_Ieee_Address();
    if (r == 633) programmer::Ask("Read error!!", "Error", ui::MB_OK | ui::MB_ICONERROR);
    programmer::Done(r);
  }
  if (r == 1) {
    if (boot) {
      ShowReadIeee(PairMasterText());
      if (Pair_Mode()) Set_Field(FieldRole::kIeee, PairSlaveText());
    } else {
      ShowReadIeee(Hex64_To_Text(1, g_targetIeeeAddress));
    }
    Set_Lamp(LampRole::kIeee, LampState::kPassed);
  } else {
    ShowReadIeee("????");
    Set_Lamp(LampRole::kIeee, LampState::kFailed);
  }
  return r;
}

int32_t SingleRun::ReadIeee(int32_t form) {
  return ReadIeeeAddress((form & 2) == 0 ? form & 1 : 0);
}

void CheckIeeeEdit() {
  SerialNumbering& serial = Current_Serial();
  serial.ieeeUsed = 0;
  RunWindow* window = Run_Window();
  if (g_setup.IEEEAddressOption != 5 && g_setup.IEEEAddressOption != 6) {
    if (window != nullptr) window->ClearIeeeEdit();
    return;
  }
  serial.runIeee = Ieee_Addr_From_Text(true, Field_Text(FieldRole::kIeee, 40));
  const uint64_t next = serial.nextIeee;
  if (window != nullptr && window->IeeeEdited() && serial.runIeee != next) serial.ieeeUsed = 1;
  if (Used_List_Has_Ieee(serial.runIeee)) serial.ieeeUsed = 1;
  if (g_targetIeeeAddress != kAllOnes &&
      (g_targetIeeeAddress != serial.runIeee || g_targetIeeeAddress != next)) {
    serial.ieeeUsed = 1;
  }
  if (window != nullptr) window->ClearIeeeEdit();
  if (serial.ieeeUsed == 0) {
    serial.runIeee = next;
    Set_Field(FieldRole::kIeee, Hex64_To_Text(1, next));
  }
}

int32_t SingleRun::WriteIeee(int32_t force) {
  SerialNumbering& serial = Current_Serial();
  const bool boot = Boot_Device();
  const bool pair = Pair_Mode();
  uint32_t low = 0;
  uint32_t high = 0;
  if (boot) {
    if (!pair) return 1;
    low = g_bootMasterIdWord;
  } else {
    if (force != 1 && (g_setup.IEEEAddressOption == 0 || g_setup.IEEEAddressOption == 3)) return 1;
    std::string text = Field_Text(FieldRole::kIeee, 38);
    if (g_setup.IEEEAddressOption == 4) text = serial.readIeeeText;
    serial.runIeee = Ieee_Addr_From_Text(1, text);
    Set_Field(FieldRole::kIeee, Hex64_To_Text(true, serial.runIeee));
    low = static_cast<uint32_t>(serial.runIeee);
    high = static_cast<uint32_t>(serial.runIeee >> 32);
  }
  int32_t r = Connect();
  if (r != 1) {
    Set_Lamp(LampRole::kIeee, LampState::kFailed);
    return r;
  }
  Step_Text("Writing IEEE address");
  if (g_setup.IEEEAddressOption == 2 && !boot) {
    programmer::Say("Writing Code & IEEE address.....");
    r = Tgt_Write_Ieee_Page(low, high);
  } else {
    if (pair) {
      programmer::Say(Format("  WR Paired-ID to Slave: %4.4X-%4.4X", low >> 16, low & 0xFFFF));
    } else {
      programmer::Say("WR-IEEE: " + Hex64_To_Text(0, serial.runIeee));
    }
    r = Tgt_Write_Ieee_Address(low, high);
  }
  programmer::Ok(r);
  if (!boot) {
    if (r == 1) {
      ShowReadIeee(Hex64_To_Text(1, serial.runIeee));
    } else {
      switch (r) {
        case 634:
          programmer::Say(" -- Read IEEE address error. \r\n");
          break;
        case 635:
          programmer::Say(" -- Write IEEE address error.\r\n");
          break;
        case 636:
          programmer::Say(" -- Verification IEEE address error. \r\n");
          break;
        case 637:
          programmer::Say(" -- Flash is not blank in the IEEE address location.\r\n");
          break;
        default:
          break;
      }
      ReadIeeeAddress(1);
    }
  }
  Set_Lamp(LampRole::kIeee, r == 1 ? LampState::kPassed : LampState::kFailed);
  return r;
}

// ---------------------------------------------------------- serial number

int32_t SingleRun::ReadLabel() {
  SerialNumbering& serial = Current_Serial();
  serial.targetModelText.clear();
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
  if ((label & 0x30) != 0 || edited) serial.snUsed = 1;
  if (write == 0) CheckIeeeEdit();
  if (serial.snUsed != 0 || serial.ieeeUsed != 0) {
    // The editor shows what is in conflict; the operator's choice is what
    // this chip gets.
    serial.snConflict = serial.snUsed;
    serial.ieeeConflict = serial.ieeeUsed;
    serial.editText = serial.runText;
    serial.editIeee = serial.runIeee;
    if (Open_Sn_Editor() != 0) return 15;
    serial.runText = serial.editText;
    if (write == 0) {
      serial.runIeee = serial.editIeee;
      Set_Field(FieldRole::kIeee, Hex64_To_Text(1, serial.runIeee));
    }
    Set_Field(FieldRole::kSerial, serial.runText);
  }
  snPrepared = true;
  serial.ParseText(Field_Text(FieldRole::kSerial, 260));
  if (write == 0) return label & 1;

  Step_Text("Writing Serial Number");
  programmer::Say("Writing Serial Number - " + serial.runText);
  int32_t r = Tgt_Write_Block(g_setup.SNStartAddress, serial.MemoryBytes(), serial.MemoryCount());
  if (r == 1 && g_setup.ModelTextEnable == 1) {
    r = Tgt_Write_Block(g_setup.ModelTextStartAddr, g_code.modelBytes,
                        std::clamp(g_setup.ModelTextSize, 0, 32));
  }
  g_app.writtenSinceErase |= 2;
  programmer::Done(r);
  ReadBackLabel();
  if (r == 1) {
    Set_Lamp(LampRole::kSerial, LampState::kPassed);
    serial.DevicePassed(g_targetIeeeAddress);
    if (window != nullptr && !Run_Stopping()) window->ShowNextSerialValues();
  } else {
    Set_Lamp(LampRole::kSerial, LampState::kFailed);
  }
  return r;
}

// ------------------------------------------------------------- erase etc.

int32_t SingleRun::ReadRetainData() {
  if (g_setup.RetainFlashDataEn != 1) return 1;
  if (Connect() != 1) return 0;
  Step_Text("Reading Retain Data");
  programmer::Say("Reading Retain Data.................");
  return programmer::Done(Tgt_Read_Retain_Data());
}

int32_t SingleRun::RestoreRetainData() {
  if (g_setup.RetainFlashDataEn != 1) return 1;
  if (Connect() != 1) return 0;
  Step_Text("Restoring Retain Data");
  programmer::Say("Restoring Retain Data.................");
  // Only a restore that wrote the data back (or found it there) passes.
  return programmer::Done(Tgt_Restore_Retain_Data());
}

int32_t SingleRun::Erase(int32_t all) {
  if (ReadRetainData() != 1) {
    Set_Lamp(LampRole::kErase, LampState::kFailed);
    return 0;
  }
  programmer::Progress(0);
  if (all == 1 && InitCommunication() == 0) return 0;
  g_app.writtenSinceErase = 0;
  const bool pair = Pair_Mode();
  int32_t r = Connect();
  if (r == 1) {
    Set_Run_Lamps(LampRole::kErase, LampState::kRunning);
    Step_Text("Erasing Memory");
    programmer::Say("Erasing memory ............................");
    r = all == 1 ? Tgt_Erase_All() : Tgt_Erase_Pages();
    programmer::Done(r);
  }
  if (pair) {
    Pair_Lamps(LampRole::kErase, r);
  } else if (r == 1) {
    Set_Lamp(LampRole::kErase, LampState::kPassed);
  } else if (Lamp_Shown(LampRole::kErase) != LampState::kNotDone) {
    Set_Lamp(LampRole::kErase, LampState::kFailed);
  }
  programmer::Progress(100);
  const int32_t restore = RestoreRetainData();
  if (restore != 1) Set_Lamp(LampRole::kErase, LampState::kFailed);
  // The next step connects again.
  ForgetConnection();
  if (r != 1) return r;
  return restore;
}

int32_t SingleRun::BlankCheck(int32_t arg) {
  if (autoProgram && g_setup.EnableBlankCheck == 0) return 1;
  int32_t r = Connect();
  if (r != 1) {
    Set_Lamp(LampRole::kBlank, LampState::kFailed);
    return r;
  }
  Step_Text("All Memory Blank checking");
  programmer::Say("All Memory Blank checking..........");
  programmer::Progress(0);
  r = programmer::Ok(Tgt_Blank_Check());
  int32_t used = 0;
  if (r != 1 && !Boot_Device()) {
    Step_Text("Used Memory Blank checking");
    programmer::Say("Used Memory Blank checking.");
    used = programmer::Ok(Tgt_Blank_Check_Used(arg));
  }
  int32_t result = r;
  if (Pair_Mode()) {
    Pair_Lamps(LampRole::kBlank, r);
  } else if (r == 1) {
    Set_Lamp(LampRole::kBlank, LampState::kPassed);
  } else if (used == 1) {
    // Not blank, but blank wherever the code goes.
    Set_Lamp(LampRole::kBlank, LampState::kPartly);
    result = 1;
  } else {
    Set_Lamp(LampRole::kBlank, LampState::kFailed);
    if (used != 0) result = used;
  }
  if (result == 1) programmer::Progress(100);
  return result;
}

// ------------------------------------------------------------------ write

namespace {

// The pages flagged for writing, in order, with the progress bar; the
// first that fails ends the write with its error box.
int32_t WriteFlaggedPages() {
  const int32_t pages = FlaggedPages(false);
  int32_t r = 1;
  for (int32_t i = 0, k = 0; i < g_code.pageCount && r == 1; ++i) {
    const PageRecord& page = g_code.pages[i];
    if (!page.write) continue;
    r = Tgt_Write_Range(page.start, page.size);
    if (r != 1) {
      if (!Run_Stopping()) {
        programmer::Ask(Format(" Flash Write Error !!! \r\n\r\n Segment Address - 0x%4.4X   ",
                               static_cast<unsigned>(page.start)),
                        "Error", ui::MB_OK | ui::MB_ICONERROR);
      }
      if (r == 1 || (r > 1 && r < 500)) r = 0;
      break;
    }
    g_app.writtenSinceErase |= 1;
    programmer::Progress(PageProgress(++k, pages));
  }
  return r;
}

}  // namespace

int32_t SingleRun::Write() {
  if (g_code.loaded == 0 && Open_Code_File_For_Run() != 1) return 0;
  if (g_code.loaded == 0) return 0;
  if (Connect() != 1) return 0;
  Set_Field(FieldRole::kFlashChecksum, "");
  const bool pair = Pair_Mode();
  if (const int32_t fits = ImageChecks(); fits != 1) return fits;
  overlapAccepted = false;

  programmer::Progress(0);
  if (FamilyDebug()) {
    Tgt_Dbg_Load_Flash_Routine();
    Set_Field(FieldRole::kFrequency, Format("%6.2f", g_clockKhz / 1000.0));
    if (g_clockMeasured == 0) {
      Set_Lamp(LampRole::kClock, LampState::kFailed);
      Set_Lamp(LampRole::kWrite, LampState::kFailed);
      return 0;
    }
    Set_Lamp(LampRole::kClock, LampState::kPassed);
  }
  Step_Text("Flash programming");
  programmer::Say("Flash programming .................");
  const int32_t r = WriteFlaggedPages();
  Delay_Ms(20);
  programmer::Done(r);
  if (pair) {
    Pair_Lamps(LampRole::kWrite, r);
  } else {
    Set_Lamp(LampRole::kWrite, r == 1 ? LampState::kPassed : LampState::kFailed);
  }
  if (r == 1) programmer::Progress(100);
  if (snPrepared) {
    if (r == 1) {
      programmer::Say("Writing SN - " + Current_Serial().runText + " .................");
      programmer::Say("...\t done\r\n");
      Set_Lamp(LampRole::kSerial, LampState::kPassed);
    } else {
      Set_Lamp(LampRole::kSerial, LampState::kFailed);
    }
  }
  return r;
}

// ----------------------------------------------------------------- verify

int32_t SingleRun::Verify() {
  int32_t r = Connect();
  if (r != 1) {
    Set_Lamp(LampRole::kVerify, LampState::kFailed);
    return r;
  }
  if (RunWindow* w = Run_Window()) {
    if (!Run_Stopping()) {
      w->ShowChecksumCaption(g_setup.FlashEraseModeIndex == 1 ? g_setup.IEEEAddressOption : 16);
    }
  }
  Code_Word_Sum_Verify_Mask();
  const uint32_t expected = g_code.expectedSum;
  Set_Field(FieldRole::kChecksum, Format("0x%8.8X", expected));
  Set_Field(FieldRole::kFlashChecksum, "");
  const bool boot = Boot_Device();
  int32_t mode = g_setup.VerifyModeIndex;
  if (boot && mode != 0) mode = 2;
  r = 0;
  for (int attempt = 0; attempt < 2 && r != 1 && !Run_Stopping(); ++attempt) {
    if (mode == 1) {
      Step_Text("Verifying Flash Memory");
      programmer::Say("Verifying Flash Memory ................");
      programmer::Progress(0);
      Tgt_Clear_Read_Back();
      const int32_t pages = FlaggedPages(true);
      r = 1;
      for (int32_t i = 0, k = 0; i < g_code.pageCount && r == 1; ++i) {
        const PageRecord& page = g_code.pages[i];
        if (!page.verify) continue;
        r = Tgt_Verify_Read_Back(page.start, page.size);
        if (r == 1) programmer::Progress(PageProgress(++k, pages));
      }
    } else if (mode == 2) {
      Step_Text("Verifying check sum");
      programmer::Say("Verifying check sum ......................");
      r = Tgt_Verify_Checksum();
    } else {
      r = 1;
    }
    programmer::Ok(r);
  }
  if (mode != 0) {
    // A read-back that passed compared every byte: the chip holds the
    // expected sum. One that failed shows the sum of what was read.
    uint32_t target = expected;
    if (boot) {
      target = g_bootTargetCrc[0];
    } else if (mode == 2) {
      target = g_code.targetWordSum;
    } else if (r != 1) {
      target = Code_Word_Sum(g_code.readBack, g_code.verifyMask, 0, g_flashEnd | 1);
    }
    Set_Field(FieldRole::kFlashChecksum, Format("0x%8.8X", target));
    Set_Lamp(LampRole::kChecksum,
             target == expected && r == 1 ? LampState::kPassed : LampState::kFailed);
  }
  if (Pair_Mode()) {
    programmer::Say(Format("... Master CS -> 0x%8.8X\r\n", g_bootTargetCrc[0]));
    programmer::Say(Format("... Slave CS   -> 0x%8.8X\r\n", g_bootTargetCrc[1]));
    Pair_Lamps(LampRole::kVerify, r);
  } else if (r == 1) {
    Set_Lamp(LampRole::kVerify, LampState::kPassed);
    programmer::Progress(100);
  } else {
    Set_Lamp(LampRole::kVerify, LampState::kFailed);
  }
  return r;
}

// ------------------------------------------------------------ lock bits

int32_t SingleRun::ConnectAndReportLockBits(int32_t report) {
  if (Connect() != 1) return 0;
  if (report != 1) return 1;
  if (Boot_Device()) {
    // The boot family's lock state is read, not reported.
    Tgt_Read_Lock_Bits();
  } else {
    std::array<uint8_t, job::kMaxTargets> bytes{};
    ReportLockBits(bytes);
  }
  return 1;
}

// ------------------------------------------------------------------- read

int32_t SingleRun::ReadMemory(int32_t all) {
  if (Connect() != 1) return 0;
  Set_Lamp(LampRole::kRead, LampState::kRunning);
  ReadLabel();
  Code_Build_Read_Mask(all);
  int64_t total = 2;
  for (int32_t a = 0; a <= g_flashEnd && a < kImageSize; ++a) total += g_code.readMask[a];
  programmer::Progress(0);
  const std::string question = "     Read error !!!\r\n\r\nWould you like to continue anyway?";
  int32_t r = Tgt_Read_Info_Memory();
  if (r == 633) {
    r = AcceptIncomplete(question, "Warning", ui::MB_ICONWARNING) ? 1 : 633;
  } else {
    r = ReadIeeeAddress(0);
  }
  Step_Text("Reading Flash memory");
  programmer::Say("Reading Flash memory .................");
  int64_t done = 0;
  for (int32_t i = 0; i < g_code.pageCount && r == 1; ++i) {
    const PageRecord& page = g_code.pages[i];
    for (int32_t a = page.start; a < page.end && r == 1; a += 1024) {
      const int32_t len = std::min<int32_t>(page.size, 1024);
      const int32_t chunk = Tgt_Read_Range(a, len);
      if (chunk == 1) {
        for (int32_t b = a; b < a + len && b < kImageSize; ++b) done += g_code.readMask[b];
        programmer::Progress(static_cast<int32_t>(100 * done / total + 1));
      } else if (chunk == 633) {
        // A chunk that could not be read leaves a hole: only the user may
        // accept that.
        if (!AcceptIncomplete(question, "Warning", ui::MB_ICONWARNING)) r = 633;
      } else if (chunk != kWarnReadNotSelected) {
        r = chunk;
      }
    }
  }
  programmer::Done(r);
  if (r == 1) {
    Set_Lamp(LampRole::kRead, LampState::kPassed);
    programmer::Progress(100);
  } else {
    Set_Lamp(LampRole::kRead, LampState::kFailed);
  }
  return r;
}

}  // namespace programmer
