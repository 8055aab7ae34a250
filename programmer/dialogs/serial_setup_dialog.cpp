// SerialDlg: serial number formats and location, model text, IEEE address
// option and location, the used-list file and the barcode reader. The
// dialog works on a copy of the setup values and writes them back on OK.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/setup/setup_keys.h"
#include "engine/util/numbers.h"
#include "platform/ui/backend.h"
#include "platform/ui/modal_door.h"
#include "programmer/edition/app_state.h"
#include "programmer/edition/edition.h"
#include "programmer/dialogs/serial_dialogs.h"
#include "programmer/serial/serial_number.h"
#include "programmer/edition/text_printf.h"

namespace programmer {

namespace {

namespace ids = serial_ids;
using platform::ui::ControlKind;
using platform::ui::ControlSpec;
using platform::ui::Notify;

// The index into this table is what v_.postAmble and g_setup.PostAmbleIndex hold, so a new entry
// belongs at the end and the clamps to 0..8 have to grow with it. Reordering would change the
// meaning of setups already stored.
constexpr const char* kTerminators[9] = {"CR", "END", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};
// The position of a name is the display format itself: Spec pairs entry i with
// ids::kDisplayFormat[i], and TakeClick stores that i in v_.dispFormat. The order therefore has to
// agree with constants such as kSnPlain and kSnCustom.
constexpr const char* kDisplayNames[8] = {"YYYY-1234(5)",  "YYMM-1234(5)", "12345678", "1234(5)",
                                          "YYDDD-1234(5)", "YYMMDD-1234",  "Custom",   "From File"};

// Labels and frames that no code addresses.
enum : int {
  // These ids count up from 3201 to 3221 and share the dialog's id space with serial_ids, so
  // neither set may run into the other.
  kFrameSerial = 3201,
  kFrameModel,
  kFrameIeee,
  kFrameBarcode,
  kFrameOptions,
  kLabelDisplay,
  kLabelMemory,
  kLabelSnStart,
  kLabelStartingSn,
  kLabelIncrement,
  kLabelCustom,
  kLabelModelStart,
  kLabelModelSize,
  kLabelModelType,
  kLabelModelText,
  kLabelIeeeOption,
  kLabelIeeeStart,
  kLabelIeeeIncrement,
  kLabelIeeeLocation,
  kLabelTerminator,
  kLabelUsedList,
};

// The whole serial number must lie below the end of the address space.
constexpr int32_t kSpaceEnd = kImageSize;

}  // namespace

// Builds the control list in fixed coordinates. It runs before the Dialog base is constructed and
// so can use no dialog state; live values, list entries and greying come later from OnInit.
platform::ui::DialogSpec SerialDlg::Spec() {
  using K = ControlKind;
  namespace ui = platform::ui;
  std::vector<ControlSpec> c;
  auto add = [&](int id, K kind, const char* caption, int x, int y, int w, int h,
                 uint32_t style = 0) {
    c.push_back({id, kind, caption, {x, y, w, h}, style});
  };
  // Serial number (left column).
  add(kFrameSerial, K::kGroupBox, "Serial Number", 10, 6, 410, 412);
  add(ids::kSerialEnable, K::kCheckBox, "ENABLE", 24, 28, 120, 22);
  add(kLabelDisplay, K::kStatic, "Display format:", 24, 58, 180, 20);
  // Fills two columns of four, going down first: format 5 lands at x = 34 + 190 = 224 and y = 80 +
  // 24 = 104. The kGroup style on entry 0 opens a radio group that runs until the next control
  // with that style.
  for (int i = 0; i < 8; ++i) {
    add(ids::kDisplayFormat[i], K::kRadio, kDisplayNames[i], 34 + (i / 4) * 190, 80 + (i % 4) * 24,
        180, 22, i == 0 ? ui::kGroup : 0);
  }
  add(kLabelMemory, K::kStatic, "Memory format:", 24, 182, 180, 20);
  // The array index is the stored memory format, while the screen position is free: index 3 sits
  // in the left column below index 0. Move a button by its coordinates and leave its index alone.
  add(ids::kMemoryFormat[0], K::kRadio, "HEX (MSW First)", 34, 204, 180, 22, ui::kGroup);
  add(ids::kMemoryFormat[1], K::kRadio, "BCD", 224, 204, 180, 22);
  add(ids::kMemoryFormat[2], K::kRadio, "Ascii", 224, 228, 180, 22);
  add(ids::kMemoryFormat[3], K::kRadio, "HEX (LSW/LSB First)", 34, 228, 180, 22);
  add(ids::kMemoryFormat[4], K::kRadio, "HEX (MSB First)", 34, 252, 180, 22);
  add(kLabelSnStart, K::kStatic, "SN Start Address in Memory:", 24, 290, 200, 20);
  add(ids::kSnStart, K::kEdit, "", 230, 286, 80, 24);
  add(ids::kUsedSize, K::kStatic, "Used size:", 318, 290, 96, 20);
  add(kLabelStartingSn, K::kStatic, "Starting serial number:", 24, 320, 200, 20);
  add(ids::kStartingSn, K::kEdit, "", 230, 316, 110, 24);
  add(kLabelIncrement, K::kStatic, "SN increment:", 24, 350, 100, 20);
  add(ids::kSnIncrement, K::kEdit, "", 126, 346, 50, 24);
  add(kLabelCustom, K::kStatic, "Custom SN size:", 200, 350, 110, 20);
  add(ids::kCustomSize, K::kEdit, "", 312, 346, 44, 24);
  add(ids::kCustomLimit, K::kStatic, "", 360, 350, 56, 20);

  // Model, group and revision (right column).
  add(kFrameModel, K::kGroupBox, "Model / Group / Revision", 430, 6, 560, 156);
  add(ids::kModelEnable, K::kCheckBox, "ENABLE", 444, 28, 120, 22);
  add(kLabelModelStart, K::kStatic, "Start Address in Memory:", 444, 58, 180, 20);
  add(ids::kModelStart, K::kEdit, "", 630, 54, 80, 24);
  add(kLabelModelSize, K::kStatic, "Text size in Bytes:", 730, 58, 130, 20);
  add(ids::kModelSize, K::kEdit, "", 866, 54, 50, 24);
  add(kLabelModelType, K::kStatic, "Data type:", 444, 90, 180, 20);
  add(ids::kModelTypeList, K::kDropList, "", 630, 86, 80, 24);
  add(kLabelModelText, K::kStatic, "Model/Group/Revision:", 444, 126, 170, 20);
  add(ids::kModelText, K::kEdit, "", 616, 122, 220, 24);
  add(ids::kModelByteCount, K::kStatic, "", 846, 126, 76, 20);

  // IEEE address.
  add(kFrameIeee, K::kGroupBox, "IEEE Address", 430, 168, 560, 250);
  add(kLabelIeeeOption, K::kStatic, "IEEE Address Write to Flash option:", 444, 190, 300, 20);
  add(ids::kIeeeOptionList, K::kDropList, "", 444, 212, 532, 24);
  add(kLabelIeeeStart, K::kStatic, "Starting IEEE Address:", 444, 248, 180, 20);
  add(ids::kIeeeStart, K::kEdit, "", 640, 244, 220, 24);
  add(kLabelIeeeIncrement, K::kStatic, "IEEE Address increment:", 444, 276, 180, 20);
  add(ids::kIeeeIncrement, K::kEdit, "", 640, 272, 220, 24);
  // kGroup starts a third radio group here, so choosing a location does not clear the memory
  // format picked above.
  add(ids::kIeeeDefaultLocation, K::kRadio,
      "Default IEEE address location (8 bytes at the end of the flash memory)", 444, 304, 536, 22,
      ui::kGroup);
  add(ids::kIeeeDefinedLocation, K::kRadio,
      "Defined IEEE address location (all bytes must be located in one flash sector)", 444, 328,
      536, 22);
  add(kLabelIeeeLocation, K::kStatic, "IEEE address location:", 464, 362, 160, 20);
  add(ids::kIeeeLocation, K::kEdit, "", 630, 358, 80, 24);
  add(ids::kIeeeLsbFirst, K::kCheckBox, "IEEE Address data in Flash - LSB First", 464, 388, 400,
      22);

  // Barcode reader (an edition without the reader has none of it).
  if (CurrentEdition().barcodeInput) {
    // OnInit and UpdateEnabling address these ids without testing the edition, so they also name
    // them when the controls were not created.
    add(kFrameBarcode, K::kGroupBox, "Barcode Reader", 10, 424, 410, 110);
    add(ids::kBarcodeEnable, K::kCheckBox, "ENABLE", 24, 446, 120, 22);
    add(ids::kBarcodeAutoStart, K::kCheckBox, "Start AUTOPROGRAM following BarCode scan", 24, 472,
        390, 22);
    add(kLabelTerminator, K::kStatic, "Terminator Character", 24, 504, 170, 20);
    add(ids::kTerminatorList, K::kDropList, "", 200, 500, 80, 24);
  }

  // Options and the used-list file.
  add(kFrameOptions, K::kGroupBox, "Options", 430, 424, 560, 110);
  add(ids::kSnExistWarn, K::kCheckBox,
      "Warn if Device's Flash Memory is not empty on the SN location", 444, 446, 536, 22);
  add(ids::kRemoveCode, K::kCheckBox,
      "Remove code contents in the location where the serialization and model.. are defined", 444,
      472, 536, 22);
  add(kLabelUsedList, K::kStatic, "IEEE/SN record file:", 444, 504, 140, 20);
  add(ids::kUsedListFile, K::kEdit, "", 586, 500, 390, 24);

  add(ids::kBrowse, K::kButton, "SN / IEEE Record File", 10, 548, 190, 32);
  add(ids::kRefresh, K::kButton, "Refresh / Verify", 430, 548, 160, 32);
  add(ids::kOkExit, K::kButton, "OK / Exit", 700, 548, 140, 32);
  add(ids::kCancel, K::kButton, "Cancel", 850, 548, 140, 32);
  return {190, "IEEE Address & Serialization Setup", 1000, 592, c};
}

SerialDlg::SerialDlg(platform::ui::Dialog* parent) : Dialog(Spec(), parent) {}

// Worked out afresh on each call from the two formats and the custom size, so the label, the
// address limits and the overlap test cannot disagree about the length.
int32_t SerialDlg::UsedSize() const {
  return Sn_Memory_Size(v_.dispFormat, v_.memFormat, v_.customSize);
}

// Loads the working copy v_ from the setup, then fills the controls from it. Later edits go to v_
// alone, which is why Cancel needs no undo; Store is the way back to g_setup.
void SerialDlg::OnInit() {
  showing_ = true;
  SetItems(ids::kTerminatorList, std::vector<std::string>(kTerminators, kTerminators + 9));
  SetSelection(ids::kTerminatorList, std::clamp(g_setup.PostAmbleIndex, 0, 8));
  v_.ieeeOption = g_setup.IEEEAddressOption;
  v_.ieeeLocation = g_setup.IEEEAddrLocation;
  v_.ieeeSel = g_setup.IEEEAddr_Sel;
  v_.ieeeLsbFirst = g_setup.IEEEAddrLSBfirst;
  v_.modelStart = g_setup.ModelTextStartAddr;
  v_.snStart = g_setup.SNStartAddress;
  v_.customSize = g_setup.Custom_SN_size;
  // The formats index the radio id arrays of 8 and 5 entries, so a stored value outside that range
  // is pulled in before use.
  v_.dispFormat = std::clamp(g_setup.SNDispFormatIndex, 0, 7);
  v_.memFormat = std::clamp(g_setup.SNMemFormatIndex, 0, 4);
  v_.serialEnable = g_setup.SerializationEnable;
  v_.modelEnable = g_setup.ModelTextEnable;
  v_.modelSize = g_setup.ModelTextSize;
  v_.startingSn = g_setup.Starting_SN;
  v_.snIncrement = g_setup.SN_increment;
  v_.barcodeEnable = g_setup.BarCodeReaderEnable;
  v_.barcodeAutoStart = g_setup.BarCodeAutoStartEnable;
  v_.postAmble = std::clamp(g_setup.PostAmbleIndex, 0, 8);
  v_.snExistWarn = g_setup.SNExistWarnEn;
  v_.modelDataType = g_setup.ModelDataType;
  v_.removeCode = g_setup.RemoveCodefromSNlocationEn;
  v_.ieeeStart = g_setup.Starting_IEEE_Address;
  v_.ieeeIncrement = g_setup.Increment_IEEE_Address;
  // The model bytes live with the code image and not in g_setup, so they are copied separately
  // here and again in Store. The size comes from v_.model, and both arrays have to hold that many
  // bytes.
  std::memcpy(v_.model, g_code.modelBytes, sizeof v_.model);
  v_.usedListFile = g_ieeeSnFileName.substr(0, 256);

  SetCheck(ids::kSerialEnable, v_.serialEnable != 0);
  SetCheck(ids::kModelEnable, v_.modelEnable != 0);
  SetCheck(ids::kBarcodeEnable, v_.barcodeEnable != 0);
  SetCheck(ids::kBarcodeAutoStart, v_.barcodeAutoStart != 0);
  SetCheck(ids::kSnExistWarn, v_.snExistWarn != 0);
  SetCheck(ids::kRemoveCode, v_.removeCode != 0);
  SetCheck(ids::kIeeeLsbFirst, v_.ieeeLsbFirst != 0);
  std::vector<std::string> options;
  // The rows with mask bit 1 make up the list, so a list position is not an option number.
  // Ieee_Option_Position and Ieee_Option_Value translate between the two and must be given the
  // same mask, 1, as this filter.
  for (const IeeeOptionRow& row : g_ieeeOptions) {
    if (row.mask & 1) options.emplace_back(row.text);
  }
  SetItems(ids::kIeeeOptionList, options);
  SetSelection(ids::kIeeeOptionList, Ieee_Option_Position(1, v_.ieeeOption));
  SetItems(ids::kModelTypeList, {"Ascii", "Hex"});
  SetText(ids::kCustomLimit, Printf("(4..%2.2i)", 256));
  // showing_ is a plain flag and not a counter. It is cleared before the helpers below because
  // UpdateRadios and ShowFields set and clear it themselves; calling them inside a guarded stretch
  // would end the guard early.
  showing_ = false;
  UpdateRadios();
  UpdateEnabling();
  ShowFields();
}

// Brings the radio buttons and the size label into line with v_. showing_ is up meanwhile, so
// OnCommand does not take these settings for the operator's input.
void SerialDlg::UpdateRadios() {
  showing_ = true;
  SetCheck(ids::kDisplayFormat[std::clamp(v_.dispFormat, 0, 7)], true);
  SetCheck(ids::kMemoryFormat[std::clamp(v_.memFormat, 0, 4)], true);
  SetCheck(v_.ieeeSel == 1 ? ids::kIeeeDefinedLocation : ids::kIeeeDefaultLocation, true);
  SetText(ids::kUsedSize, Printf("Used size: %i", UsedSize()));
  showing_ = false;
}

// Works out from v_ which controls can be used. Call it after a change to an enable box, a format,
// the IEEE option or the IEEE location choice, since it keeps no memory of the earlier state.
void SerialDlg::UpdateEnabling() {
  const bool serial = v_.serialEnable != 0;
  // Model text depends on serialization. Switching serialization off clears the model setting in
  // v_ as well as its box, so switching it on again does not bring the model back.
  if (!serial && v_.modelEnable != 0) {
    v_.modelEnable = 0;
    SetCheck(ids::kModelEnable, false);
  }
  const bool model = v_.modelEnable != 0;
  const bool barcode = v_.barcodeEnable != 0;
  // Custom and From File count as one case: the length comes from the custom size, and the
  // starting number and increment do not apply, so those two fields are greyed below.
  const bool custom = v_.dispFormat == kSnCustom || v_.dispFormat == kSnFromFile;
  Enable(ids::kSerialEnable, true);
  // Options 5 and 6 and serialization each open the record file field, so it can stay usable with
  // serialization off.
  const bool listFile = v_.ieeeOption == 5 || v_.ieeeOption == 6 || serial;
  Enable(ids::kUsedListFile, listFile);
  Enable(ids::kBrowse, listFile);
  Enable(ids::kIeeeStart, v_.ieeeOption == 5);
  Enable(ids::kIeeeIncrement, v_.ieeeOption == 5);
  Enable(ids::kIeeeLocation, v_.ieeeSel == 1);
  Enable(ids::kModelEnable, serial);
  for (int id : {ids::kModelStart, ids::kModelSize, ids::kModelText, ids::kModelTypeList}) {
    Enable(id, model);
  }
  Enable(ids::kBarcodeEnable, serial);
  Enable(ids::kBarcodeAutoStart, serial && barcode);
  Enable(ids::kTerminatorList, serial && barcode);
  for (int i = 0; i < 8; ++i) {
    // With the barcode reader on, Custom is the one display format left open; the other seven are
    // greyed. This greys buttons and does not change v_.dispFormat.
    const bool onlyCustom = serial && barcode && i != kSnCustom;
    Enable(ids::kDisplayFormat[i], serial && !onlyCustom);
  }
  Enable(ids::kMemoryFormat[kMemAscii], serial);
  for (int id : {ids::kSnStart, ids::kSnExistWarn, ids::kRemoveCode}) Enable(id, serial);
  Enable(ids::kCustomSize, serial && custom);
  const bool plain = v_.dispFormat == kSnPlain;
  // Together with the lines below, a custom or file number can be kept MSB first, LSB first or as
  // Ascii, while a plain number has the three HEX forms. TakeClick holds the plain case to the
  // same rule.
  Enable(ids::kMemoryFormat[kMemHexMsbFirst],
         serial && (plain || v_.dispFormat == kSnCount || custom));
  Enable(ids::kMemoryFormat[kMemHexMswFirst], serial && !custom);
  // The whole memory-form group greys with serialization off.
  Enable(ids::kMemoryFormat[kMemHexLsbFirst], serial);
  // The plain count is kept in binary only: its BCD and Ascii forms would
  // hold fewer digits than the field shows.
  Enable(ids::kMemoryFormat[kMemBcd], serial && !custom && !plain);
  Enable(ids::kMemoryFormat[kMemAscii], serial && !plain);
  Enable(ids::kStartingSn, serial && !custom);
  Enable(ids::kSnIncrement, serial && !custom);
}

// Writes v_ to the edit fields and on the way pulls several values into range, so it changes v_ as
// well as the screen. Code that must judge what the operator really typed has to run Check first.
void SerialDlg::ShowFields() {
  showing_ = true;
  SetText(ids::kIeeeStart, Hex64_To_Text(true, v_.ieeeStart));
  SetText(ids::kIeeeIncrement, Hex64_To_Text(true, v_.ieeeIncrement));
  SetText(ids::kIeeeLocation, Printf("0x%5.5X", v_.ieeeLocation));
  // Keeps the low 18 bits, which also makes a negative entry non-negative for the limits below:
  // 0x40010 becomes 0x00010, and -1 becomes 0x3FFFF before it is pulled down to fit.
  v_.modelStart &= 0x3FFFF;
  v_.snStart &= 0x3FFFF;
  // The size is capped before the start address, because the highest start depends on it: with 32
  // bytes the text can begin no later than kSpaceEnd - 32. Zero or less is not raised here; Check
  // reports it when the model text is enabled.
  v_.modelSize = std::min(v_.modelSize, 32);
  if (v_.modelStart > kSpaceEnd - v_.modelSize) v_.modelStart = kSpaceEnd - v_.modelSize;
  if (v_.snStart > kSpaceEnd - UsedSize()) v_.snStart = kSpaceEnd - UsedSize();
  SetText(ids::kModelStart, Printf("0x%4.4X", v_.modelStart));
  SetText(ids::kSnStart, Printf("0x%4.4X", v_.snStart));
  SetText(ids::kCustomSize, Printf("%2.1i", v_.customSize));
  SetText(ids::kStartingSn, Printf("%10.1lli", static_cast<long long>(v_.startingSn)));
  // No rule in Check covers the increment, so this clamp is what keeps it in 1..1000: an entry of
  // 0 becomes 1 and 5000 becomes 1000.
  v_.snIncrement = std::clamp(v_.snIncrement, 1, 1000);
  SetText(ids::kSnIncrement, Printf("%2.1i", v_.snIncrement));
  SetText(ids::kModelSize, Printf("%2.1i", v_.modelSize));
  SetText(ids::kUsedListFile, v_.usedListFile);
  SetSelection(ids::kModelTypeList, v_.modelDataType == 1 ? 1 : 0);
  const std::string model = Model_Bytes_To_Text(v_.modelDataType == 1, v_.modelSize, v_.model);
  SetText(ids::kModelText, model);
  // In hex form the count allows three characters per byte, so 12 characters make 4 bytes. As
  // Ascii one character is one byte.
  const size_t bytes = v_.modelDataType == 1 ? model.size() / 3 : model.size();
  SetText(ids::kModelByteCount, Printf("%2.1i bytes", static_cast<int>(bytes)));
  showing_ = false;
}

// Copies one edited field into v_ as typed, with no range check and no rewrite of that field, so
// half-entered numbers are left alone while the operator types. Limits are applied later by
// ShowFields and Check.
void SerialDlg::TakeEdit(int id) {
  const std::string text = Text(id);
  // Converted for whichever field changed, but used by the numeric cases alone; the text, IEEE and
  // file cases read the string itself.
  const int32_t number = Text_To_Int(text.c_str());
  switch (id) {
    case ids::kSnStart:
      v_.snStart = number;
      break;
    case ids::kStartingSn:
      v_.startingSn = number;
      break;
    case ids::kSnIncrement:
      v_.snIncrement = number;
      break;
    case ids::kCustomSize:
      v_.customSize = number;
      // The custom size can change the bytes used, so the size label is refreshed at once.
      UpdateRadios();
      break;
    case ids::kModelSize:
      v_.modelSize = number;
      break;
    case ids::kModelStart:
      v_.modelStart = number;
      break;
    case ids::kIeeeLocation:
      v_.ieeeLocation = number;
      break;
    case ids::kIeeeStart:
      v_.ieeeStart = Ieee_Addr_From_Text(true, text);
      break;
    case ids::kIeeeIncrement:
      v_.ieeeIncrement = Ieee_Addr_From_Text(true, text);
      break;
    case ids::kModelText: {
      // Up to 32 bytes are converted whatever v_.modelSize says, so the text and its size can be
      // entered in either order. The size takes effect when ShowFields turns the bytes back into
      // text.
      Model_Text_To_Bytes(v_.modelDataType == 1, 32, text, v_.model);
      const size_t bytes = v_.modelDataType == 1 ? text.size() / 3 : text.size();
      showing_ = true;
      SetText(ids::kModelByteCount, Printf("%2.1i bytes", static_cast<int>(bytes)));
      showing_ = false;
      break;
    }
    case ids::kUsedListFile:
      v_.usedListFile = text.substr(0, 256);
      break;
    default:
      break;
  }
}

// Returns the first broken rule as a message, or an empty string when the values may be stored. It
// changes nothing, and the rules of a disabled section are skipped, so bad values there do not
// block OK.
std::string SerialDlg::Check() const {
  const int32_t used = UsedSize();
  if (v_.serialEnable != 0) {
    // One rule for the serial number's place: all of its bytes lie below
    // the end of the address space.
    if (static_cast<uint32_t>(v_.snStart) > static_cast<uint32_t>(kSpaceEnd - used)) {
      return "'SN Start Address in Memory'\r\n\r\n"
             "must be lower than ( 0x1FFF8 minus the number of bytes used by SN )).\r\n\r\n"
             "Please correct the address.";
    }
    if (v_.usedListFile.empty()) {
      return "'SN File has not been specified.\r\n\r\n"
             "Please specify the path and file name.\r\n\r\n";
    }
    // Applies whenever serialization is on, even if the display format chosen does not use the
    // custom size.
    if (v_.customSize < 4 || v_.customSize > 256) {
      return "Custom SN size must be number between 4 and "
             "256"
             "\r\n\r\nPlease correct the Custom SN size.";
    }
    std::string why;
    // Zero means the two formats do not go together, and why then holds the text for the operator.
    if (Sn_Format_Check(v_.dispFormat, v_.memFormat, &why) == 0) return why;
  }
  if (v_.modelEnable != 0) {
    // A model text of no bytes would be enabled and write nothing; its
    // place follows the serial number's rule: all of its bytes lie below
    // the end of the address space.
    if (v_.modelSize > 32 || v_.modelSize < 1) {
      return "'Text size in Bytes' must be between 1 and 32.\r\n\r\n"
             "Please correct data.";
    }
    if (static_cast<uint32_t>(v_.modelStart) > static_cast<uint32_t>(kSpaceEnd - v_.modelSize)) {
      return "'Start Address in Memory' for Model/Group/Revision\r\n\r\n"
             "must be lower than ( 0x1FFF8 minus the length of text in bytes ).\r\n\r\n"
             "Please correct the address.";
    }
    // Two ranges overlap when each starts before the other ends. A number at 0x100 using 4 bytes
    // clashes with a text at 0x103, because 0x103 < 0x104, but not with one at 0x104, which begins
    // right after it.
    if (v_.serialEnable != 0 && v_.snStart < v_.modelStart + v_.modelSize &&
        v_.modelStart < v_.snStart + used) {
      return "SN address space location is overlaping\r\n"
             "the Model/Group/Revision address space location.\r\n\r\n"
             "Please correct the SN or Model/Group/Revision address.";
    }
  }
  // Option 5 is the one that opens the start and increment fields; a zero step would give the same
  // address again and again.
  if (v_.ieeeOption == 5 && v_.ieeeIncrement == 0) {
    return "IEEE Address increment can not be zero.\r\n"
           "Please correct the IEEE Address increment.";
  }
  if (v_.ieeeSel == 1) {
    // An address takes 8 bytes, so 0x3FFF8 is the last start that fits: it fills up to 0x3FFFF.
    // The cast turns a negative entry into a large number, which fails too.
    if (static_cast<uint32_t>(v_.ieeeLocation) > 0x3FFF8) {
      return "IEEE Address location out of flash memory space.\r\n"
             "Please correct the IEEE Address location.";
    }
    if (v_.ieeeLocation & 1) {
      return "IEEE Address location must be EVEN.\r\n"
             "Please correct the IEEE Address location.";
    }
  }
  return {};
}

// Shows the message as a modal warning over this dialog. False tells the caller to stay open; the
// fields keep what they hold.
bool SerialDlg::RunChecks() {
  const std::string problem = Check();
  if (problem.empty()) return true;
  platform::ui::ModalDoor::MessageBox(problem, "Warning",
                                      platform::ui::MB_OK | platform::ui::MB_ICONWARNING, this);
  return false;
}

// Sends an event to one of three takers by its kind. Typing updates v_ alone, a list choice also
// renews the greying, and a click renews radios and greying unless TakeClick says it is finished.
void SerialDlg::OnCommand(int id, Notify code) {
  // Drops the notices caused by the dialog's own SetText and SetCheck calls. Without this, showing
  // a value would read it back through TakeEdit and could overwrite v_ halfway through a refresh.
  if (showing_) return;
  if (code == Notify::kChanged) {
    TakeEdit(id);
    return;
  }
  if (code == Notify::kSelChange) {
    TakeSelection(id);
    UpdateEnabling();
    return;
  }
  if (!TakeClick(id)) return;
  UpdateRadios();
  UpdateEnabling();
}

void SerialDlg::TakeSelection(int id) {
  if (id == ids::kIeeeOptionList) {
    // Turns the list position back into an option number under the mask the list was built with.
    // Options above 6 fall back to 0.
    v_.ieeeOption = Ieee_Option_Value(1, Selection(id));
    if (v_.ieeeOption > 6) v_.ieeeOption = 0;
  } else if (id == ids::kTerminatorList) {
    v_.postAmble = std::clamp(Selection(id), 0, 8);
  } else if (id == ids::kModelTypeList) {
    v_.modelDataType = Selection(id) == 1 ? 1 : 0;
    // The stored bytes stay the same; the text field is written again in the newly chosen form,
    // hex or Ascii.
    ShowFields();
  }
}

// Applies a click to v_ or carries out a button's action. True asks OnCommand to refresh radios
// and greying; false means a button has done its own work, including the cases where the dialog
// has just been ended.
bool SerialDlg::TakeClick(int id) {
  // The check boxes, each a setting of its own.
  struct Box {
    int id;
    int32_t Values::*setting;
  };
  // Pairs a check box with its field through a member pointer, so one loop serves them all. A new
  // box needs a row here, a control in Spec and its load and store lines.
  static constexpr Box kBoxes[] = {
      {ids::kSerialEnable, &Values::serialEnable},
      {ids::kModelEnable, &Values::modelEnable},
      {ids::kBarcodeEnable, &Values::barcodeEnable},
      {ids::kBarcodeAutoStart, &Values::barcodeAutoStart},
      {ids::kSnExistWarn, &Values::snExistWarn},
      {ids::kRemoveCode, &Values::removeCode},
      {ids::kIeeeLsbFirst, &Values::ieeeLsbFirst},
  };
  for (int i = 0; i < 8; ++i) {
    if (id == ids::kDisplayFormat[i]) {
      v_.dispFormat = i;
      // The plain format allows HEX forms only, so a BCD or Ascii choice left from another format
      // moves to MSW first. Otherwise the selected memory button would be one that UpdateEnabling
      // greys.
      if (i == kSnPlain && !Sn_Hex_Form(v_.memFormat)) v_.memFormat = kMemHexMswFirst;
    }
  }
  for (int i = 0; i < 5; ++i) {
    if (id == ids::kMemoryFormat[i]) v_.memFormat = i;
  }
  for (const Box& box : kBoxes) {
    if (id == box.id) v_.*box.setting = IsChecked(id) ? 1 : 0;
  }
  switch (id) {
    case ids::kIeeeDefaultLocation:
      v_.ieeeSel = 0;
      return true;
    case ids::kIeeeDefinedLocation:
      v_.ieeeSel = 1;
      return true;
    case ids::kBrowse:
      Browse();
      return false;
    case ids::kRefresh:
      // Refresh shows the values first and checks them afterwards, so what ShowFields can pull
      // into range is corrected without a message: a text size of 40 simply becomes 32.
      UpdateRadios();
      ShowFields();
      RunChecks();
      return false;
    case ids::kOkExit:
      // OK checks before ShowFields runs, so the operator hears about a value as typed: an enabled
      // model text with size 40 is refused here and not cut to 32.
      if (!RunChecks()) return false;
      UpdateRadios();
      // Must come before Store: it limits fields that Check does not look at, such as the SN
      // increment, so that the limited values are the ones saved.
      ShowFields();
      Store();
      EndDialog(platform::ui::IDOK);
      return false;
    case ids::kCancel:
      EndDialog(platform::ui::IDCANCEL);
      return false;
    default:
      return true;
  }
}

// Offers the current file as the starting point. If the operator backs out, no path comes back and
// the field stays as it was.
void SerialDlg::Browse() {
  platform::ui::FileDialogRequest request;
  request.title = "SN / IEEE Record File";
  request.filter = "Serial number (*.sn)|*.sn|Any (*.*)|*.*||";
  request.start = v_.usedListFile;
  const std::optional<std::string> path = platform::ui::ModalDoor::FileDialog(request, this);
  // v_ is not written here. showing_ is down, so the field's change notice goes through OnCommand
  // to TakeEdit, which stores the path.
  if (path) SetText(ids::kUsedListFile, path->substr(0, 256));
}

// OK: the values become the setup's, and the next numbers start again.
void SerialDlg::Store() {
  g_setup.IEEEAddressOption = v_.ieeeOption;
  g_setup.IEEEAddrLocation = v_.ieeeLocation;
  g_setup.IEEEAddr_Sel = v_.ieeeSel;
  g_setup.IEEEAddrLSBfirst = v_.ieeeLsbFirst;
  g_setup.ModelTextStartAddr = v_.modelStart;
  g_setup.SNStartAddress = v_.snStart;
  g_setup.Custom_SN_size = v_.customSize;
  g_setup.SNDispFormatIndex = v_.dispFormat;
  g_setup.SNMemFormatIndex = v_.memFormat;
  g_setup.SerializationEnable = v_.serialEnable;
  g_setup.ModelTextEnable = v_.modelEnable;
  g_setup.ModelTextSize = v_.modelSize;
  g_setup.Starting_SN = v_.startingSn;
  g_setup.SN_increment = v_.snIncrement;
  g_setup.BarCodeReaderEnable = v_.barcodeEnable;
  g_setup.BarCodeAutoStartEnable = v_.barcodeAutoStart;
  g_setup.PostAmbleIndex = v_.postAmble;
  g_setup.SNExistWarnEn = v_.snExistWarn;
  g_setup.ModelDataType = v_.modelDataType;
  g_setup.RemoveCodefromSNlocationEn = v_.removeCode;
  g_setup.Starting_IEEE_Address = v_.ieeeStart;
  g_setup.Increment_IEEE_Address = v_.ieeeIncrement;
  // The model bytes and the file name below are kept outside g_setup, so a field added to either
  // place needs its own line both here and in OnInit.
  std::memcpy(g_code.modelBytes, v_.model, sizeof v_.model);
  g_ieeeSnFileName = v_.usedListFile;
  Current_Serial().nextIeee = 0;
  Current_Serial().count = 0;
}

// Runs the dialog modally, without a parent if there is no main window yet. The result is not
// looked at, because Store has already written the values when OK was accepted.
void Serialization_Setup_Dialog() {
  SerialDlg dialog(g_app.mainDialog != nullptr ? &g_app.mainDialog->Window() : nullptr);
  platform::ui::ModalDoor::Run(dialog);
}

}  // namespace programmer
