// The serialization dialogs: the setup of serial numbers, model text and
// IEEE addresses (SerialDlg, dialog 190), the report of the used list
// (SerStatDlg, 216), the editor that settles a conflict between a target's
// own values and the new ones (SnEditDlg, 231) and the view of the pending
// IEEE/SN list (IeeeSnListView, 233).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "programmer/serial/serial_number.h"

namespace programmer {

// Menu 195: the setup dialog, modal; it changes the setup only on OK.
void Serialization_Setup_Dialog();
// Menu 222: the used-list report.
void Serialization_Report_Dialog();
// Menus 236 and 238: the pending list.
void Pending_List_View();

// Opens the editor on the current series (its inputs and results are the
// series' editor fields) modally; from the worker the call is carried to
// the GUI thread. 1 when the user cancelled, 0 when a choice was applied.
int32_t Open_Sn_Editor();

namespace serial_ids {
// SerialDlg.
inline constexpr int kSerialEnable = 1144, kModelEnable = 1150, kBarcodeEnable = 1152;
inline constexpr int kBarcodeAutoStart = 1155, kSnExistWarn = 1156, kRemoveCode = 1228;
inline constexpr int kDisplayFormat[8] = {1158, 1160, 1162, 1163, 1184, 1190, 1194, 1216};
inline constexpr int kMemoryFormat[5] = {1165, 1170, 1171, 1192, 1222};
inline constexpr int kIeeeDefaultLocation = 1207, kIeeeDefinedLocation = 1211;
inline constexpr int kIeeeLsbFirst = 1404;
inline constexpr int kIeeeOptionList = 1326, kTerminatorList = 1324, kModelTypeList = 1333;
inline constexpr int kSnStart = 1172, kStartingSn = 1182, kSnIncrement = 1225;
inline constexpr int kCustomSize = 1197, kModelSize = 1174, kModelStart = 1175;
inline constexpr int kModelText = 1131, kIeeeStart = 1202, kIeeeIncrement = 1204;
inline constexpr int kIeeeLocation = 1214, kUsedListFile = 1176;
inline constexpr int kUsedSize = 1173, kCustomLimit = 1423, kModelByteCount = 1424;
inline constexpr int kBrowse = 1178, kRefresh = 1209, kOkExit = 1179, kCancel = 1177;
// SerStatDlg.
inline constexpr int kNotePad = 1, kExit = 2, kDeleteSelected = 7, kDeleteTopIeee = 15;
inline constexpr int kDeleteTopSn = 17, kUp = 19, kDown = 20, kAtView = 22;
inline constexpr int kSnNew = 1314, kSnKept = 1315, kSnManual = 1316, kSnOverwritten = 1319;
inline constexpr int kIeeeNew = 1470, kIeeeKept = 1472, kIeeeManual = 1474;
inline constexpr int kIeeeOverwritten = 1476;
inline constexpr int kReportFile = 1313, kReportText = 1322, kSelectedLine = 1323;
inline constexpr int kSelectedNumber = 1351, kTopIeeeLine = 1317, kTopIeeeNumber = 1348;
inline constexpr int kTopSnLine = 1318, kTopSnNumber = 1350;
inline constexpr int kCountIeeeNew = 1469, kCountIeeeKept = 1471, kCountIeeeManual = 1473;
inline constexpr int kCountIeeeOverwritten = 1475, kCountSnNew = 1310, kCountSnKept = 1311;
inline constexpr int kCountSnManual = 1312, kCountSnOverwritten = 1321;
// SnEditDlg.
inline constexpr int kEditOk = 98, kEditCancel = 1468, kVerify = 1466;
inline constexpr int kSnTargetRadio = 1452, kSnNewRadio = 1453, kSnEditedRadio = 1454;
inline constexpr int kIeeeTargetRadio = 1457, kIeeeNewRadio = 1462, kIeeeEditedRadio = 1463;
inline constexpr int kTargetIeee = 1455, kNewIeee = 1460, kWriteIeee = 1461;
inline constexpr int kTargetModel = 1151, kWriteModel = 1510;
inline constexpr int kTargetSn = 1498, kNewSn = 1451, kEditedSn = 1448;
inline constexpr int kSnVerdict = 1465, kIeeeVerdict = 1464;
// IeeeSnListView.
inline constexpr int kListText = 1401, kPasteToNotepad = 1241, kListExit = 1237;
}  // namespace serial_ids

// ---------------------------------------------------------------- SerialDlg

class SerialDlg final : public platform::ui::Dialog {
 public:
  explicit SerialDlg(platform::ui::Dialog* parent = nullptr);
  static platform::ui::DialogSpec Spec();

  // The setup values the dialog works on; written back on OK only.
  struct Values {
    int32_t ieeeOption = 0, ieeeLocation = 0, ieeeSel = 0, ieeeLsbFirst = 0;
    int32_t modelStart = 0, snStart = 0, customSize = 0, dispFormat = 0, memFormat = 0;
    int32_t serialEnable = 0, modelEnable = 0, modelSize = 0, startingSn = 0, snIncrement = 0;
    int32_t barcodeEnable = 0, barcodeAutoStart = 0, postAmble = 0, snExistWarn = 0;
    int32_t modelDataType = 0, removeCode = 0;
    uint64_t ieeeStart = 0, ieeeIncrement = 0;
    uint8_t model[32] = {};
    std::string usedListFile;
  };
  const Values& Copy() const { return v_; }
  // The bytes the serial number takes in memory for the chosen formats.
  int32_t UsedSize() const;
  // The first failing check's message, or empty.
  std::string Check() const;

 protected:
  void OnInit() override;
  void OnCommand(int id, platform::ui::Notify code) override;
  void OnOk() override {}  // Enter does not close the dialog

 private:
  void UpdateRadios();
  void UpdateEnabling();
  void ShowFields();
  bool RunChecks();
  void TakeEdit(int id);
  void TakeSelection(int id);
  // A button or box: true when the radios and enabling are shown again.
  bool TakeClick(int id);
  void Browse();
  void Store();

  Values v_;
  bool showing_ = false;
};

// ---------------------------------------------------------------- SerStatDlg

class SerStatDlg final : public platform::ui::Dialog {
 public:
  explicit SerStatDlg(platform::ui::Dialog* parent = nullptr);
  static platform::ui::DialogSpec Spec();
  int32_t LineCount() const { return lineCount_; }
  int32_t SelectedLine() const { return selected_; }

 protected:
  void OnInit() override;
  void OnCommand(int id, platform::ui::Notify code) override;
  void OnOk() override;  // Enter runs NotePad

 private:
  void LoadReport();
  void Select(int32_t line);
  void Delete(int32_t line);
  void NotePad();

  std::vector<std::string> lines_;  // the view text's lines, CR LF cut
  int32_t lineCount_ = 0;
  int32_t selected_ = 1;
  int32_t topIeeeLine_ = 0;
  int32_t topSnLine_ = 0;
};

// The report "SN_list.txt" from a used-list text with the filters.
std::string Sn_List_Report(const std::string& usedListText, int32_t snMode, int32_t ieeeMode);
// Rewrites the used-list file without the line `number` (counted over the
// lines with a token), after a backup copy "<file>~"; the new file is
// written beside it and renamed over it. 1, or 0 with nothing changed.
int32_t Used_List_Delete_Line(const std::string& file, int32_t number, std::string* why = nullptr);

// ---------------------------------------------------------------- SnEditDlg

class SnEditDlg final : public platform::ui::Dialog {
 public:
  // The editor of `serial`'s conflict: it shows and sets that series.
  explicit SnEditDlg(platform::ui::Dialog* parent = nullptr,
                     SerialNumbering& serial = Current_Serial());
  static platform::ui::DialogSpec Spec();

 protected:
  void OnInit() override;
  void OnCommand(int id, platform::ui::Notify code) override;
  void OnOk() override {}  // Enter does not close the dialog

 private:
  void Verify();
  void Apply();

  SerialNumbering& serial_;
};

// ---------------------------------------------------------------- IeeeSnListView

class IeeeSnListView final : public platform::ui::Dialog {
 public:
  explicit IeeeSnListView(platform::ui::Dialog* parent = nullptr);
  static platform::ui::DialogSpec Spec();
  const std::string& ListText() const { return listText_; }

 protected:
  void OnInit() override;
  void OnCommand(int id, platform::ui::Notify code) override;

 private:
  std::string listText_;
};

// The two texts of the view: the list as a valid list file of the entries
// still to use, and the display text with the reading's summary.
void Pending_List_Texts(std::string* displayText, std::string* listText);

}  // namespace programmer
