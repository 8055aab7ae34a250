#include "gang/app/gang_serial.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "engine/ccdebug/flash.h"
#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/setup/edition.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/dispatch.h"
#include "engine/target/family_ops.h"
#include "engine/target/loops.h"
#include "engine/target/target_state.h"
#include "engine/util/errors.h"
#include "gang/app/gang_setup.h"
#include "gang/engine/debug_gang.h"
#include "gang/engine/transfer.h"
#include "platform/ui/types.h"
#include "programmer/edition/app_state.h"
#include "programmer/run/frame.h"
#include "programmer/serial/ieee_sn_list.h"
#include "programmer/edition/message_box.h"
#include "programmer/edition/report.h"
#include "programmer/show/result_sound.h"
#include "programmer/show/run_text.h"
#include "programmer/serial/serial_number.h"
#include "programmer/edition/text_printf.h"

namespace gang {

GangSerialState g_gangSerial;

namespace {

// Why the last numbering gave no serial numbers; empty when it did.
std::string g_problem;

// Used-list lines for the targets of `which`; the next values (below).
int32_t RecordTargets(const std::array<bool, kGangTargets>& which);
void NumberNext();

using programmer::Printf;
using programmer::Report_Suffix;
using programmer::Say;

bool ListInUse() {
  return g_setup.IEEEAddressOption == 6 ||
         (g_setup.SerializationEnable == 1 && g_setup.SNDispFormatIndex == 7);
}

int EnabledCount() {
  int n = 0;
  for (int t = 0; t < kGangTargets; ++t) n += Gang_Enabled(t) ? 1 : 0;
  return n;
}

// One past the last address a label read may reach: the flash end, and
// never beyond the image.
int32_t ReadEnd() {
  return std::clamp(g_flashEnd + 1, 0, kImageSize);
}

}  // namespace

void Gang_Serial_Reset() {
  g_gangSerial = GangSerialState{};
}

bool Gang_Enabled(int t) {
  return t >= 0 && t < kGangTargets && g_gangState.enable[t] == 1;
}

bool Gang_Active(int t) {
  return Gang_Enabled(t) && Target_Line_Active(t) == 1;
}

// ---------------------------------------------------------------- numbering

int32_t Pending_List_Next_Sns_Gang() {
  const int32_t kind = programmer::Pending_List_Kind();
  if (kind != 1 && kind != 3) return 0;
  GangSerialState& s = g_gangSerial;
  const std::vector<std::string> lines = programmer::Pending_List_Lines();
  const size_t index = kind == 1 ? 0 : 1;
  const size_t size = static_cast<size_t>(std::clamp(g_setup.Custom_SN_size, 0, 256));
  size_t line = 0;
  bool ended = false;
  auto valueOf = [&](size_t l) -> std::string {
    if (ended || l >= lines.size()) return {};
    const std::vector<std::string> tokens = programmer::List_Tokens(lines[l]);
    if (tokens.size() <= index) {
      // A pair line without its serial number ends the distribution.
      ended = true;
      return {};
    }
    return tokens[index].substr(0, size);
  };
  std::string value = valueOf(line);
  for (int t = 0; t < kGangTargets; ++t) {
    s.nextText[t] = value;
    if (Gang_Enabled(t)) value = valueOf(++line);
  }
  return 1;
}

int32_t Pending_List_Next_Ieees_Gang() {
  const int32_t kind = programmer::Pending_List_Kind();
  if (kind != 2 && kind != 3) return 0;
  GangSerialState& s = g_gangSerial;
  const std::vector<std::string> lines = programmer::Pending_List_Lines();
  auto valueOf = [&](size_t l) -> uint64_t {
    if (l >= lines.size()) return 0;
    const std::vector<std::string> tokens = programmer::List_Tokens(lines[l]);
    return tokens.empty() ? 0 : programmer::Ieee_Addr_From_Text(false, tokens[0].substr(0, 16));
  };
  size_t line = 0;
  uint64_t value = valueOf(line);
  for (int t = 0; t < kGangTargets; ++t) {
    s.nextIeee[t] = value;
    if (Gang_Enabled(t)) value = valueOf(++line);
  }
  s.ieeeAfter = value;
  return 1;
}

int32_t Sn_Next_Number_Gang() {
  if (g_setup.SerializationEnable != 1) return 0;
  GangSerialState& s = g_gangSerial;
  if (g_setup.SNDispFormatIndex == programmer::kSnFromFile) {
    Pending_List_Next_Sns_Gang();
    return 1;
  }
  g_problem.clear();
  if (s.snEdited != 0) return 1;
  // The first target's series numbers the first value; the gang goes on
  // from it target by target. Kept: numbering follows the used list's
  // highest number, so a failed target's number before a passed one stays
  // a gap. The hand edits are the gang's own (snEdited above), never the
  // series'.
  programmer::SerialNumbering& head = s.series[0];
  const int32_t first = head.NextNumber();
  if (first == -1) g_problem = head.NextProblem();
  if (first != 1) return first;
  const uint32_t step = static_cast<uint32_t>(g_setup.SN_increment);
  const uint64_t limit =
      programmer::Sn_Count_Limit(g_setup.SNDispFormatIndex, g_setup.SNMemFormatIndex);
  const bool counted = g_setup.SNDispFormatIndex != programmer::kSnCustom;
  uint64_t count = head.count;
  uint64_t last = count;
  int lastTarget = 0;
  for (int t = 0; t < kGangTargets; ++t) {
    if (Gang_Enabled(t)) {
      last = count;
      lastTarget = t;
    }
    if (Gang_Enabled(t) && counted) count += step;
  }
  if (counted && last > limit) {
    // The last enabled target's count would repeat or read back blank.
    g_problem = Printf(
        "The serial number of target %i (count %llu) does not fit the format %s\r\n"
        "with the %s memory format: the largest count is %llu.\r\n\r\n"
        "No serial number is written twice: please select another\r\n"
        "serial number format, or start a new series.",
        lastTarget + 1, static_cast<unsigned long long>(last),
        programmer::Sn_Format_Caption().substr(8).c_str(),
        programmer::Sn_Memory_Format_Name(g_setup.SNMemFormatIndex),
        static_cast<unsigned long long>(limit));
    for (std::string& text : s.nextText) text.clear();
    head.text.clear();
    return -1;
  }
  count = head.count;
  for (int t = 0; t < kGangTargets; ++t) {
    s.nextCount[t] = static_cast<uint32_t>(count);
    s.series[t].ContinueFrom(head, static_cast<uint32_t>(count));
    s.nextText[t] = s.series[t].text;
    if (Gang_Enabled(t) && counted) count += step;
  }
  s.countAfter = static_cast<uint32_t>(count);
  return 1;
}

int32_t Ieee_Next_Address_Gang() {
  if (g_setup.IEEEAddressOption == 6) return Pending_List_Next_Ieees_Gang();
  GangSerialState& s = g_gangSerial;
  if (g_setup.IEEEAddressOption != 5 || s.ieeeEdited != 0) return 0;
  // The first target's series numbers from the used list; the gang's hand
  // edits are its own (ieeeEdited above).
  s.series[0].NextIeee();
  const uint64_t step = g_setup.Increment_IEEE_Address == 0 ? 1 : g_setup.Increment_IEEE_Address;
  uint64_t address = s.series[0].nextIeee;
  for (int t = 0; t < kGangTargets; ++t) {
    s.nextIeee[t] = address;
    // 64 bits: a carry runs through every byte and wraps past the top.
    if (Gang_Enabled(t)) address += step;
  }
  s.ieeeAfter = address;
  return 1;
}

int32_t Gang_Sn_Check_Next(int32_t terminate) {
  if (g_setup.SerializationEnable != 1 || g_problem.empty()) return 1;
  std::string text = g_problem + "\r\n";
  if (terminate == 1) text += "\r\nProcedure terminated.\r\n";
  programmer::Message_Box_Auto(text, "Serial Number",
                               platform::ui::MB_OK | platform::ui::MB_ICONERROR);
  return 0;
}

void Gang_Serial_Prepare_Next(bool sayProblem) {
  GangSerialState& s = g_gangSerial;
  const int32_t sn = Sn_Next_Number_Gang();
  const int32_t ieee = Ieee_Next_Address_Gang();
  if (sn == -1 && sayProblem) Gang_Sn_Check_Next(0);
  if (s.snEdited == 0) s.snText = s.nextText;
  if (s.ieeeEdited == 0 && ieee == 1) s.ieeeWrite = s.nextIeee;
}

void Gang_Serial_Number_After_Setup() {
  g_gangSerial.snEdited = 0;
  g_gangSerial.ieeeEdited = 0;
  Gang_Serial_Prepare_Next(false);
}

int32_t Gang_List_Size_Check(bool before) {
  if (!ListInUse()) return 1;
  if (programmer::Pending_List_Count() >= EnabledCount()) return 1;
  std::string text =
      "The IEEE Address / SN list is empty.\r\n"
      "Please select the new IEEE/SN list file\r\n"
      "or disable serialization from the file.\r\n";
  if (before) text += "\r\nProcedure terminated.\r\n";
  programmer::Ask(text, "Empty IEEE/SN list", platform::ui::MB_OK | platform::ui::MB_ICONQUESTION);
  programmer::Play_Run_Sound(before ? programmer::kSoundFailed : programmer::kSoundWarning);
  return 0;
}

int32_t Read_Ieee_Sn_Data_File_Gang(int32_t mode) {
  if (!ListInUse()) return 0;
  Say("Reading IEEE/SN Data File ...........");
  const int32_t result = mode == 1 ? programmer::Ieee_Sn_List_Read(g_ieeeSnDataFile)
                                   : programmer::Ieee_Sn_List_Load(g_ieeeSnDataFile);
  if (result < 0) {
    Say(Report_Suffix(0, false));
    return result;
  }
  const programmer::PendingList& p = programmer::Serial_Records().pending;
  Say(Report_Suffix(1, true));
  Say(Printf(".. %3.1i - IEEE/SN used (removed)\r\n",
             p.rejected - p.ieeeSizeErrors - p.snSizeErrors));
  Say(Printf(".. %3.1i - IEEE size error (removed)", p.ieeeSizeErrors) +
      Report_Suffix(p.ieeeSizeErrors == 0 ? 1 : 0, false));
  Say(Printf(".. %3.1i - SN size error (removed)", p.snSizeErrors) +
      Report_Suffix(p.snSizeErrors == 0 ? 1 : 0, false));
  Say(Printf(".. %3.1i - IEEE/SN accepted\r\n", p.accepted));
  if (p.ieeeSizeErrors + p.snSizeErrors > 0)
    programmer::Play_Result_Sound(programmer::kSoundWarning);
  return result;
}

int32_t Open_Ieee_Sn_List_File_Gang(const std::string& path) {
  // A pass earned with the old list says nothing about the new one.
  programmer::g_codeValid = 0;
  if (programmer::Ieee_Sn_List_Open_Check(path) != 1) return -1;
  g_ieeeSnDataFile = path;
  const int32_t result = Read_Ieee_Sn_Data_File_Gang(1);
  g_gangSerial.snEdited = 0;
  g_gangSerial.ieeeEdited = 0;
  Gang_Serial_Prepare_Next();
  return result;
}

int32_t Gang_Serial_Before_Auto_Program() {
  GangSerialState& s = g_gangSerial;
  if (g_setup.SNFileReloadEn != 0) Read_Ieee_Sn_Data_File_Gang(1);
  if (s.snEdited == 0 && s.ieeeEdited == 0) {
    const int32_t sn = Sn_Next_Number_Gang();
    const int32_t ieee = Ieee_Next_Address_Gang();
    s.snText = s.nextText;
    if (ieee == 1) s.ieeeWrite = s.nextIeee;
    // A count past the format stops the run before anything is written.
    if (sn == -1) return Gang_Sn_Check_Next(1);
  }
  // A used list named by the setup that is not one is never appended to.
  if (programmer::Used_List_Check() == 0) return 0;
  return Gang_List_Size_Check(true);
}

int32_t Gang_Serial_After_Auto_Program(bool runPassed) {
  if (!runPassed) return 0;
  const int32_t recorded = Gang_Serial_Record_Passed();
  if (g_setup.SNFileReloadEn == 0) Gang_List_Size_Check(false);
  return recorded;
}

// ---------------------------------------------------------------- labels

int32_t Sn_Decode_Memory_Gang(int t, std::string& text) {
  text.clear();
  const int32_t addr = g_setup.SNStartAddress;
  const int32_t end = ReadEnd();
  if (t < 0 || t >= kGangTargets || addr < 0 || addr >= end) return 0;
  const int32_t n = std::min(kGangSnBytes, end - addr);
  uint8_t bytes[kGangSnBytes];
  for (int32_t i = 0; i < n; ++i) bytes[i] = g_gangReadBack[Gang_Index(addr + i, t)];
  return programmer::Sn_Decode_Bytes(bytes, n, text);
}

int32_t Label_Read_Gang() {
  GangSerialState& s = g_gangSerial;
  for (int t = 0; t < kGangTargets; ++t) {
    s.labelText[t].clear();
    s.modelRead[t].fill(0);
  }
  s.snReadBytes.fill(0xFF);
  const int32_t end = ReadEnd();
  // Reads [addr, addr + n) of every target into the read-back image; a
  // target that does not answer is a read error, never a blank label.
  auto read = [](int32_t addr, int32_t n) {
    std::memset(g_code.readMask + addr, 1, static_cast<size_t>(n));
    std::fill(g_gangReadBack + Gang_Index(addr, 0), g_gangReadBack + Gang_Index(addr + n, 0),
              uint8_t{0xFF});
    return Tgt_Read_Range(addr, n, kGangAccess) == kResultOk;
  };
  int32_t result = 0;
  if (g_setup.ModelTextEnable == 1) {
    g_setup.ModelTextSize = std::clamp(g_setup.ModelTextSize, 2, kGangModelBytes);
    const int32_t addr = g_setup.ModelTextStartAddr;
    const int32_t size = g_setup.ModelTextSize;
    if (addr >= 0 && addr + size <= 0x3FFE1 && addr + size <= end) {
      if (!read(addr, size)) return kErrDataRead;
      for (int t = 0; t < kGangTargets; ++t) {
        for (int32_t i = 0; i < size; ++i) {
          const uint8_t b = g_gangReadBack[Gang_Index(addr + i, t)];
          s.modelRead[t][i] = b;
          if (Gang_Active(t) && b != 0xFF) result = 32;
        }
      }
    }
  }
  if (g_setup.SerializationEnable == 1) {
    const int32_t addr = g_setup.SNStartAddress;
    if (addr >= 0 && addr <= 0x3FFE1 && addr < end) {
      // Never past the flash end: a location near it reads what there is.
      const int32_t n = std::min(kGangSnBytes, end - addr);
      if (!read(addr, n)) return kErrDataRead;
      for (int32_t i = 0; i < n; ++i) {
        for (int t = 0; t < kGangTargets; ++t)
          s.snReadBytes[Gang_Index(i, t)] = g_gangReadBack[Gang_Index(addr + i, t)];
      }
      const int32_t size = std::min(
          n, programmer::Sn_Memory_Size(g_setup.SNDispFormatIndex, g_setup.SNMemFormatIndex));
      for (int t = 0; t < kGangTargets; ++t) {
        if (!Gang_Active(t)) continue;
        bool found = false;
        for (int32_t i = 0; i < size && !found; ++i)
          found = s.snReadBytes[Gang_Index(i, t)] != 0xFF;
        if (found) {
          s.snFlags[t] |= 8;
          s.snState[t] = kFromTarget;
          result |= 32;
        }
      }
      for (int t = 0; t < kGangTargets; ++t) {
        if (Gang_Enabled(t)) Sn_Decode_Memory_Gang(t, s.labelText[t]);
      }
    }
  }
  return result | 1;
}

// ---------------------------------------------------------------- writing

int32_t Gang_Sn_Encode_Targets() {
  GangSerialState& s = g_gangSerial;
  s.snWriteBytes.fill(0xFF);
  s.snMemSize = programmer::Sn_Memory_Size(g_setup.SNDispFormatIndex, g_setup.SNMemFormatIndex);
  int32_t result = 1;
  for (int t = 0; t < kGangTargets; ++t) {
    if (!Gang_Enabled(t)) continue;
    programmer::SerialNumbering& series = s.series[t];
    std::string why;
    if (series.ParseText(s.snText[t], &why) != 1) {
      // Nothing is written for a text the format cannot hold.
      g_gangState.serial[t] = 0;
      Say(Printf("   SN of target %1.1i cannot be written: ", t + 1) + why + "\r\n");
      result = 0;
      continue;
    }
    s.snText[t] = series.text;
    s.snMemSize = series.MemoryCount();
    for (int32_t i = 0; i < std::min(series.MemoryCount(), kGangSnBytes); ++i)
      s.snWriteBytes[Gang_Index(i, t)] = series.MemoryBytes()[i];
  }
  return result;
}

int32_t Gang_Write_Sn() {
  // The serial-number location is placed in the selected device's map.
  Devtable_Apply_Target();
  if (g_setup.SerializationEnable != 1) return 1;
  GangSerialState& s = g_gangSerial;
  const int32_t addr = g_setup.SNStartAddress;
  const int32_t size = std::clamp(s.snMemSize, 0, kGangSnBytes);
  int32_t readBack = 0;
  std::vector<uint8_t> back(static_cast<size_t>(kGangSnBytes) * kGangTargets, 0xFF);
  if (size > 0 && addr >= 0 && addr + size <= ReadEnd()) {
    Tgt_Dbg_Write_Flash_Each(addr, 0, s.snWriteBytes.data(), size, kGangAccess);
    readBack = Tgt_Read_Block(addr, back.data(), size, kGangAccess);
  }
  bool any = false;
  for (int t = 0; t < kGangTargets; ++t) {
    if (!Gang_Active(t)) continue;
    // An unread location is not known to hold the serial number.
    bool same = readBack == kResultOk;
    for (int32_t i = 0; i < size && same; ++i)
      same = back[Gang_Index(i, t)] == s.snWriteBytes[Gang_Index(i, t)];
    if (!same) g_gangState.serial[t] = 0;
    s.snWritten[t] = same ? 1 : 0;
    std::string field = s.snText[t];
    if (field.size() < 27) field.append(27 - field.size(), '.');
    Say(Printf("   Writing SN:  p%1.1i  %s", t + 1, field.c_str()) +
        Report_Suffix(g_gangState.serial[t] == 1 ? 1 : 0, false));
    any = any || g_gangState.serial[t] == 1;
  }
  return any ? 1 : 0;
}

int32_t Gang_Sn_Prepare(bool write) {
  GangSerialState& s = g_gangSerial;
  if (g_setup.SerializationEnable != 1) {
    s.snEdited = 0;
    return 1;
  }
  if (g_targetFamily == 3) return 1;
  s.snConflict = 0;
  s.ieeeConflict = 0;
  s.snWritten.fill(0);
  const bool ieeeNumbered = g_setup.IEEEAddressOption == 5 || g_setup.IEEEAddressOption == 6;
  for (int t = 0; t < kGangTargets; ++t) {
    s.snFlags[t] = static_cast<uint8_t>(1 | (s.snEdited != 0 ? 2 : 0));
    s.snState[t] = s.snEdited != 0 ? kFromEdit : kFromProgram;
    s.ieeeFlags[t] = static_cast<uint8_t>(1 | (s.ieeeEdited != 0 ? 2 : 0));
    s.ieeeState[t] = s.ieeeEdited != 0 ? kFromEdit : kFromProgram;
    if (!Gang_Enabled(t)) continue;
    if (programmer::Used_List_Has_Sn(s.snText[t])) s.snConflict = 1;
    // AUTO PROGRAM writes the IEEE addresses after this: an edited one that
    // is not the numbered one, one in use, or a target that already
    // carries another address needs a choice.
    if (write || !ieeeNumbered) continue;
    if (s.ieeeEdited != 0 && s.ieeeWrite[t] != s.nextIeee[t]) s.ieeeConflict = 1;
    if (programmer::Used_List_Has_Ieee(s.ieeeWrite[t])) s.ieeeConflict = 1;
    const uint64_t carried = g_gangDebug.ieeeRead[t];
    if (carried != ~0ull && carried != 0 && (carried != s.ieeeWrite[t] || carried != s.nextIeee[t]))
      s.ieeeConflict = 1;
  }
  int32_t labels = Label_Read_Gang();
  if (labels == kErrDataRead) return kErrDataRead;
  if ((labels & 32) != 0 || s.snEdited != 0) s.snConflict = 1;
  if (g_setup.SNExistWarnEn != 0 && (s.snConflict != 0 || s.ieeeConflict != 0)) {
    if (Gang_Open_Sn_Editor() != 0) return 15;
  }
  // A target whose text the format cannot hold loses its serial result;
  // the others go on.
  Gang_Sn_Encode_Targets();
  if (!write) return 1;

  // Only this preparation marks the serial numbers as written: WRITE SN
  // then asks before writing them again. AUTO PROGRAM's own Write SN step
  // follows an erase and leaves the mark alone.
  programmer::g_app.writtenSinceErase |= 2;
  Gang_Write_Sn();
  if (g_setup.ModelTextEnable == 1 && g_familyOps.writeBlock != nullptr) {
    g_familyOps.writeBlock(g_setup.ModelTextStartAddr, g_code.modelBytes,
                           std::clamp(g_setup.ModelTextSize, 2, 32), kGangAccess);
  }
  labels = Label_Read_Gang();
  if (labels == kErrDataRead) return kErrDataRead;
  bool all = true;
  for (int t = 0; t < kGangTargets; ++t) {
    if (!Gang_Active(t)) continue;
    bool ok = true;
    if (g_setup.ModelTextEnable == 1) {
      ok = std::memcmp(s.modelRead[t].data(), g_code.modelBytes,
                       static_cast<size_t>(std::clamp(g_setup.ModelTextSize, 2, 32))) == 0;
    }
    if (!ok) g_gangState.serial[t] = 0;
    Say(Printf("   Label verification  -  p%1.1i .............", t + 1) +
        Report_Suffix(ok ? 1 : 0, false));
    all = all && g_gangState.serial[t] == 1;
  }
  // Every serial number now verified on a chip is recorded at once, so
  // that no later device gets it again; a target that failed is not.
  std::array<bool, kGangTargets> verified{};
  bool any = false;
  for (int t = 0; t < kGangTargets; ++t) {
    verified[t] = Gang_Active(t) && g_gangState.serial[t] == 1 && s.snWritten[t] == 1;
    any = any || verified[t];
  }
  if (any) {
    RecordTargets(verified);
    NumberNext();
  }
  return all ? 1 : 0;
}

// ---------------------------------------------------------------- recording

int32_t Used_List_Append_Gang(int t) {
  if (t < 0 || t >= kGangTargets) return 0;
  GangSerialState& s = g_gangSerial;
  programmer::SerialNumbering& series = s.series[t];
  series.text = s.snText[t];
  series.snStatus = s.snFlags[t];
  series.ieeeStatus = s.ieeeFlags[t];
  const uint64_t ieee = g_setup.IEEEAddressOption == 5 || g_setup.IEEEAddressOption == 6
                            ? s.ieeeWrite[t]
                            : g_gangDebug.ieeeRead[t];
  return series.UsedListAppend(ieee);
}

namespace {

// Records the targets of `which` and says the ones the file refused.
int32_t RecordTargets(const std::array<bool, kGangTargets>& which) {
  std::string refused;
  int32_t recorded = 0;
  for (int t = 0; t < kGangTargets; ++t) {
    if (!which[t]) continue;
    ++recorded;
    if (Used_List_Append_Gang(t) != 1) refused += Printf(" %1.1i", t + 1);
  }
  if (!refused.empty()) {
    const std::string name = g_ieeeSnFileName.empty() ? std::string("(none)") : g_ieeeSnFileName;
    Say("  The IEEE/SN record file could not be written:\r\n  " + name +
        "\r\n  Targets not recorded in it:" + refused + "\r\n");
    programmer::Message_Box_Auto(
        "The IEEE/SN record file could not be written:\r\n" + name +
            "\r\n\r\nThe serial numbers and IEEE addresses of targets" + refused +
            "\r\nare not recorded in it.\r\nThe next devices still get new values.",
        "Error", platform::ui::MB_OK | platform::ui::MB_ICONERROR);
  }
  return recorded;
}

void NumberNext() {
  GangSerialState& s = g_gangSerial;
  s.snWritten.fill(0);
  s.snEdited = 0;
  s.ieeeEdited = 0;
  Gang_Serial_Prepare_Next();
}

}  // namespace

int32_t Gang_Serial_Record_Passed() {
  std::array<bool, kGangTargets> passed{};
  for (int t = 0; t < kGangTargets; ++t) passed[t] = g_gangState.overall[t] == 1;
  const bool anyRecord = g_setup.SerializationEnable == 1 || g_setup.IEEEAddressOption == 5 ||
                         g_setup.IEEEAddressOption == 6;
  const int32_t recorded = anyRecord ? RecordTargets(passed) : 0;
  NumberNext();
  return recorded;
}

int32_t Gang_Serial_Record_Stopped(bool ieeeWritten) {
  const bool sn = g_setup.SerializationEnable == 1;
  const bool ieee =
      ieeeWritten && (g_setup.IEEEAddressOption == 5 || g_setup.IEEEAddressOption == 6);
  if (!sn && !ieee) return 0;
  std::array<bool, kGangTargets> written{};
  bool any = false;
  for (int t = 0; t < kGangTargets; ++t) {
    // A serial number that read back good is on the chip, whatever the
    // rest of the run did.
    written[t] = Gang_Active(t) && (ieee || (sn && g_gangSerial.snWritten[t] == 1));
    any = any || written[t];
  }
  if (!any) return 0;
  const int32_t recorded = RecordTargets(written);
  NumberNext();
  return recorded;
}

// ---------------------------------------------------------------- the run's names

int32_t PrepareSnGang(int32_t write) {
  return Gang_Sn_Prepare(write != 0);
}

std::string Gang_Serial_Text(int t) {
  return t >= 0 && t < kGangTargets ? g_gangSerial.snText[t] : std::string();
}

std::string Gang_Label_Text(int t) {
  return t >= 0 && t < kGangTargets ? g_gangSerial.labelText[t] : std::string();
}

void Gang_Sn_Editor() {
  // Read SN shows what the targets carry; no choice is pending.
  g_gangSerial.snConflict = 0;
  g_gangSerial.ieeeConflict = 0;
  Gang_Open_Sn_Editor();
}

}  // namespace gang
