// The gang serial-number editor (dialog 222, "IEEE Address & Serial Number
// Editor"): one row per target in a serial-number group and an IEEE group,
// each row with the target's own value, the new value and the edited value
// and a choice button for each. The "V" buttons choose one column for
// every target at once; OK takes each enabled target's chosen values.
#pragma once

#include <array>

#include "platform/ui/dialog.h"

namespace gang {

namespace sn_editor_ids {
inline constexpr int kDialog = 222;
// Element t belongs to target t + 1.
inline constexpr std::array<int, 6> kTargetSn = {1184, 1206, 1210, 1214, 1218, 1222};
inline constexpr std::array<int, 6> kTargetSnButton = {1673, 1675, 1680, 1683, 1685, 1687};
inline constexpr std::array<int, 6> kNewSn = {1244, 1250, 1256, 1268, 1276, 1284};
inline constexpr std::array<int, 6> kNewSnButton = {1688, 1689, 1690, 1691, 1692, 1693};
inline constexpr std::array<int, 6> kEditedSn = {1154, 1186, 1190, 1194, 1198, 1202};
inline constexpr std::array<int, 6> kEditedSnButton = {1694, 1696, 1698, 1700, 1702, 1704};
inline constexpr std::array<int, 6> kTargetIeee = {1294, 1300, 1306, 1318, 1330, 1334};
inline constexpr std::array<int, 6> kTargetIeeeButton = {1722, 1724, 1728, 1730, 1732, 1734};
inline constexpr std::array<int, 6> kNewIeee = {1338, 1342, 1348, 1352, 1356, 1362};
inline constexpr std::array<int, 6> kNewIeeeButton = {1738, 1740, 1742, 1744, 1746, 1748};
inline constexpr std::array<int, 6> kEditedIeee = {1368, 1374, 1380, 1384, 1392, 1396};
inline constexpr std::array<int, 6> kEditedIeeeButton = {1750, 1752, 1754, 1756, 1758, 1760};
inline constexpr std::array<int, 6> kSnVerdict = {1784, 1786, 1788, 1790, 1792, 1794};
inline constexpr std::array<int, 6> kIeeeVerdict = {1766, 1768, 1772, 1774, 1778, 1782};
inline constexpr int kAllTargets = 1736;  // "V" under "All Target's...."
inline constexpr int kAllNew = 1762;      // "V" under "All New...."
inline constexpr int kAllEdited = 1764;   // "V" under "All Edited...."
inline constexpr int kModelText = 1138;
inline constexpr int kVerify = 1466;
inline constexpr int kOk = 98;
inline constexpr int kCancel = 1468;
}  // namespace sn_editor_ids

class GangSnEditDlg final : public platform::ui::Dialog {
 public:
  explicit GangSnEditDlg(platform::ui::Dialog* parent = nullptr);
  static platform::ui::DialogSpec Spec();

 protected:
  void OnInit() override;
  void OnCommand(int id, platform::ui::Notify code) override;
  void OnOk() override {}  // Enter does not close the editor

 private:
  // The choice buttons of every row after the states.
  void Redraw();
  void Verify();
  void Apply();
};

}  // namespace gang
