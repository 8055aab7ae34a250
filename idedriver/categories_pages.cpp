/*
 * Shows a breakpoint description in a dialog and takes the edited values back. Each page gets its
 * fixed layout from a spec function and holds a reference to the caller's description, which must
 * therefore outlive the page. OnInit copies the description into the controls; OnOk reads them
 * into a copy, checks that copy and only then assigns it to the caller's object and ends the
 * dialog. A refusal goes through RefuseBreakpoint and returns without ending the dialog, so the
 * description stays as it was.
 */
#include "idedriver/categories_pages.h"

#include <cstdio>

#include "platform/os/sound.h"
#include "platform/ui/backend.h"
#include "platform/ui/modal_door.h"

namespace idedriver {

using platform::ui::ControlKind;
using platform::ui::ControlSpec;
using platform::ui::DialogSpec;
using platform::ui::IDCANCEL;
using platform::ui::IDOK;
using platform::ui::kGroup;

namespace {

// Static texts carry no mnemonic in this dialog layer; the edit fields
// they name keep the key through their order.
DialogSpec ProbePageSpec() {
  namespace p = probe_page;
  DialogSpec spec;
  spec.id = kProbePageId;
  spec.caption = "Probe";
  spec.width = 372;
  spec.height = 340;
  // kGroup stands on the first radio button of a set, here kProbe0, kRising and kConditionTrue, so
  // a button added to a set goes after that row and without the flag. The mnemonics 0, 1, 2, I, F,
  // T, O and H are taken; a new control needs another key.
  spec.controls = {
      {p::kNumberGroup, ControlKind::kGroupBox, "Probe Number", {10, 8, 170, 106}},
      {p::kProbe0, ControlKind::kRadio, "Probe #&0", {22, 30, 140, 22}, kGroup},
      {p::kProbe1, ControlKind::kRadio, "Probe #&1", {22, 56, 140, 22}},
      {p::kProbe2, ControlKind::kRadio, "Probe #&2", {22, 82, 140, 22}},
      {p::kEdgeGroup, ControlKind::kGroupBox, "Probe Condition", {192, 8, 170, 106}},
      {p::kRising, ControlKind::kRadio, "R&ising", {204, 30, 140, 22}, kGroup},
      {p::kFalling, ControlKind::kRadio, "&Falling", {204, 56, 140, 22}},
      {p::kActionGroup, ControlKind::kGroupBox, "Ac&tion", {10, 120, 352, 52}},
      {p::kActionLabel, ControlKind::kStatic, "Expression:", {22, 142, 90, 20}},
      {p::kAction, ControlKind::kEdit, "", {116, 140, 234, 24}},
      {p::kConditionGroup, ControlKind::kGroupBox, "Conditions", {10, 178, 352, 116}},
      {p::kConditionLabel, ControlKind::kStatic, "Expression:", {22, 200, 90, 20}},
      {p::kCondition, ControlKind::kEdit, "", {116, 198, 234, 24}},
      {p::kConditionTrue, ControlKind::kRadio, "C&ondition true", {22, 230, 140, 22}, kGroup},
      {p::kConditionChanged, ControlKind::kRadio, "Condition c&hanged", {166, 230, 180, 22}},
      {p::kSkipLabel, ControlKind::kStatic, "Skip count:", {22, 262, 90, 20}},
      {p::kSkip, ControlKind::kEdit, "", {116, 260, 70, 24}},
      {IDOK, ControlKind::kDefaultButton, "OK", {200, 304, 76, 26}},
      {IDCANCEL, ControlKind::kButton, "Cancel", {286, 304, 76, 26}},
  };
  return spec;
}

DialogSpec RangePageSpec() {
  namespace r = range_page;
  DialogSpec spec;
  spec.id = kRangePageId;
  spec.caption = "Range";
  spec.width = 372;
  spec.height = 214;
  spec.controls = {
      {r::kStartLabel, ControlKind::kStatic, "Start address", {10, 12, 110, 20}},
      {r::kStart, ControlKind::kEdit, "", {124, 10, 238, 24}},
      {r::kEndLabel, ControlKind::kStatic, "End address", {10, 44, 110, 20}},
      {r::kEnd, ControlKind::kEdit, "", {124, 42, 238, 24}},
      {r::kMemoryGroup, ControlKind::kGroupBox, "Memory", {10, 76, 170, 92}},
      {r::kData, ControlKind::kRadio, "&Data", {22, 98, 140, 22}, kGroup},
      {r::kCode, ControlKind::kRadio, "&Code", {22, 126, 140, 22}},
      {r::kAccessGroup, ControlKind::kGroupBox, "Access", {192, 76, 170, 92}},
      {r::kReadWrite, ControlKind::kRadio, "Read/Wr&ite", {204, 96, 140, 22}, kGroup},
      {r::kRead, ControlKind::kRadio, "R&ead", {204, 120, 140, 22}},
      {r::kWrite, ControlKind::kRadio, "Wri&te", {204, 144, 140, 22}},
      {IDOK, ControlKind::kDefaultButton, "OK", {200, 178, 76, 26}},
      {IDCANCEL, ControlKind::kButton, "Cancel", {286, 178, 76, 26}},
  };
  return spec;
}

// A decimal count as the skip-count field takes it.
bool ParseCount(const std::string& text, uint32_t* value) {
  // Blanks around the digits are dropped, while a blank between them, a sign or a letter fails the
  // digit test below: " 12 " gives 12, "1 2" is refused.
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) {
    *value = 0;
    // An empty or blank field means no skipping, not an error.
    return true;
  }
  const size_t last = text.find_last_not_of(" \t");
  uint64_t v = 0;
  for (size_t i = first; i <= last; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + static_cast<uint64_t>(text[i] - '0');
    // Tested after each digit, so v is at most 0xFFFFFFFF before the next multiplication and
    // cannot overflow 64 bits however long the text is. 4294967295 passes, 4294967296 is refused,
    // and on refusal *value keeps its old content.
    if (v > 0xFFFFFFFFull) return false;
  }
  *value = static_cast<uint32_t>(v);
  return true;
}

}  // namespace

void RefuseBreakpoint(const std::string& reason, platform::ui::Dialog* owner) {
  platform::os::CurrentSoundPort().Beep(800, 200);
  platform::ui::ModalDoor::MessageBox(kCannotSetPrefix + reason, kInvalidBreakpointCaption,
                                      platform::ui::MB_OK | platform::ui::MB_ICONINFORMATION,
                                      owner);
}

// ---- probe page -------------------------------------------------------------

TdBpProbePage::TdBpProbePage(TdProbeBreakpointDescr& descr, platform::ui::Dialog* parent)
    : Dialog(ProbePageSpec(), parent), descr_(descr) {}

void TdBpProbePage::OnInit() {
  namespace p = probe_page;
  const int probes[] = {p::kProbe0, p::kProbe1, p::kProbe2};
  // A stored probe number outside the range checks no button, and OnOk then refuses the page until
  // one is chosen. The loop indexes probes, so kProbeCount must not exceed the entries of that
  // array.
  for (uint32_t i = 0; i < kProbeCount; ++i) SetCheck(probes[i], descr_.probe == i);
  SetCheck(p::kRising, descr_.edge == ProbeEdge::kRising);
  SetCheck(p::kFalling, descr_.edge == ProbeEdge::kFalling);
  SetText(p::kAction, descr_.action.expression);
  SetText(p::kCondition, descr_.condition.expression);
  SetCheck(p::kConditionTrue, descr_.condition.kind == ide::ConditionKind::kTrue);
  SetCheck(p::kConditionChanged, descr_.condition.kind == ide::ConditionKind::kChanged);
  SetText(p::kSkip, std::to_string(descr_.condition.skipCount));
}

void TdBpProbePage::OnOk() {
  namespace p = probe_page;
  // Starting from the stored description keeps whatever fields the page has no control for.
  TdProbeBreakpointDescr values = descr_;
  // No probe button checked leaves a number the description refuses.
  values.probe = IsChecked(p::kProbe0)   ? 0
                 : IsChecked(p::kProbe1) ? 1
                 : IsChecked(p::kProbe2) ? 2
                                         : kProbeCount;
  // With neither button checked the edge becomes rising; the condition kind below falls back to
  // kTrue in the same way.
  values.edge = IsChecked(p::kFalling) ? ProbeEdge::kFalling : ProbeEdge::kRising;
  values.action.expression = Text(p::kAction);
  values.condition.expression = Text(p::kCondition);
  values.condition.kind =
      IsChecked(p::kConditionChanged) ? ide::ConditionKind::kChanged : ide::ConditionKind::kTrue;
  std::string reason;
  // The count has to be turned from text into a number before IsValid can judge the whole
  // description, so a bad count is reported first, even when other fields are wrong too.
  if (!ParseCount(Text(p::kSkip), &values.condition.skipCount)) {
    RefuseBreakpoint("the skip count is not a number", this);
    return;
  }
  if (!values.IsValid(&reason)) {
    RefuseBreakpoint(reason, this);
    return;
  }
  // Stored before the dialog ends, so a caller that sees IDOK finds the new values in its
  // description.
  descr_ = values;
  EndDialog(IDOK);
}

// ---- range page -------------------------------------------------------------

TdBpRangePage::TdBpRangePage(TdRangeBreakpointDescr& descr, platform::ui::Dialog* parent)
    : Dialog(RangePageSpec(), parent), descr_(descr) {}

void TdBpRangePage::OnInit() {
  namespace r = range_page;
  SetText(r::kStart, descr_.start);
  SetText(r::kEnd, descr_.end);
  SetCheck(r::kData, descr_.memory == ide::RangeMemory::kData);
  SetCheck(r::kCode, descr_.memory == ide::RangeMemory::kCode);
  SetCheck(r::kReadWrite, descr_.access == ide::RangeAccess::kReadWrite);
  SetCheck(r::kRead, descr_.access == ide::RangeAccess::kRead);
  SetCheck(r::kWrite, descr_.access == ide::RangeAccess::kWrite);
}

void TdBpRangePage::OnOk() {
  namespace r = range_page;
  TdRangeBreakpointDescr values = descr_;
  values.start = Text(r::kStart);
  values.end = Text(r::kEnd);
  // No button checked counts as data memory, and below as read/write access; unlike the probe
  // number, these choices have no refused state.
  values.memory = IsChecked(r::kCode) ? ide::RangeMemory::kCode : ide::RangeMemory::kData;
  values.access = IsChecked(r::kRead)    ? ide::RangeAccess::kRead
                  : IsChecked(r::kWrite) ? ide::RangeAccess::kWrite
                                         : ide::RangeAccess::kReadWrite;
  std::string reason;
  // The addresses are checked as typed; they are rewritten only after passing, so a refused page
  // still shows the user's own text.
  if (!values.IsValid(&reason)) {
    RefuseBreakpoint(reason, this);
    return;
  }
  // The addresses are kept as the description shows them: "0x" and
  // lower-case hexadecimal.
  uint32_t value = 0;
  // An address that ParseHexAddress does not take is stored as typed, since the result of the
  // parse decides whether the text is replaced.
  if (ParseHexAddress(values.start, &value)) values.start = HexAddressText(value);
  if (ParseHexAddress(values.end, &value)) values.end = HexAddressText(value);
  descr_ = values;
  EndDialog(IDOK);
}

}  // namespace idedriver
