/*
 * Converts probe and range breakpoints between three forms: an editable description, a live
 * breakpoint and a saved record. A modal page edits the description, Create checks it and builds
 * the breakpoint, and Describe turns a breakpoint back into a description. Save and Load must
 * handle the same fields in the same order, and Load checks the numbers it reads before it returns
 * a breakpoint. Range addresses are text in the description and 32-bit numbers in the breakpoint,
 * so the hexadecimal helpers stand between the two.
 */
#include "idedriver/categories.h"

#include <cstdio>

#include "idedriver/categories_pages.h"
#include "platform/ui/modal_door.h"
#include "platform/ui/types.h"

namespace idedriver {

// Scans once, using a string as the stack of open brackets. "a[(1])" fails at the ']' because the
// innermost open bracket is '('. The reason may be null and is written only on failure.
bool CheckExpression(const std::string& expression, std::string* reason) {
  auto fail = [&](const std::string& why) {
    if (reason) *reason = why;
    return false;
  };
  std::string open;
  char quote = 0;
  for (char c : expression) {
    // Inside quotes only the same quote character counts, so the bracket in "c == ')'" is not
    // matched against anything.
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    switch (c) {
      case '\'':
      case '"':
        quote = c;
        break;
      case '(':
      case '[':
        open.push_back(c);
        break;
      case ')':
      case ']':
        if (open.empty() || open.back() != (c == ')' ? '(' : '[')) {
          return fail("unmatched '" + std::string(1, c) + "' in \"" + expression + "\"");
        }
        open.pop_back();
        break;
      default:
        break;
    }
  }
  if (quote) return fail("unterminated quote in \"" + expression + "\"");
  if (!open.empty()) return fail("missing ')' or ']' in \"" + expression + "\"");
  // Trailing blanks are skipped first, so "x + " is refused for its '+'. An empty or blank text
  // has no last character and passes.
  const auto last = expression.find_last_not_of(" \t");
  if (last != std::string::npos &&
      std::string_view("+-*/%&|^!=<>?:,~").find(expression[last]) != std::string_view::npos) {
    return fail("incomplete expression \"" + expression + "\"");
  }
  return true;
}

// ---- probe breakpoints ----------------------------------------------------

namespace {

// The condition is checked before the action, so when both are bad only the condition is reported.
// The prefix tells the user which of the two to correct.
bool CheckRecords(const ide::BreakCondition& condition, const ide::BreakAction& action,
                  std::string* reason) {
  std::string why;
  if (!CheckExpression(condition.expression, &why)) {
    if (reason) *reason = "condition: " + why;
    return false;
  }
  if (!CheckExpression(action.expression, &why)) {
    if (reason) *reason = "action: " + why;
    return false;
  }
  return true;
}

std::string ProbeText(const std::string& key, uint32_t probe, ProbeEdge edge,
                      const ide::BreakCondition& condition) {
  // The longest text, with a ten-digit number, takes 18 characters and the terminator, so it fits.
  char number[32];
  std::snprintf(number, sizeof number, "Probe# %u ", static_cast<unsigned>(probe));
  return key + " @ " + number + (edge == ProbeEdge::kFalling ? "falling" : "rising") +
         ide::ConditionText(condition);
}

}  // namespace

// The message spells out the numbers that kProbeCount allows, so the two have to change together.
bool TdProbeBreakpointDescr::IsValid(std::string* reason) const {
  if (probe >= kProbeCount) {
    if (reason) *reason = "the probe number must be 0, 1 or 2";
    return false;
  }
  return CheckRecords(condition, action, reason);
}

std::string TdProbeBreakpointDescr::Text() const {
  return ProbeText(category_, probe, edge, condition);
}

std::unique_ptr<ide::BfUserBreakpointDescr> TdProbeBpCategory::NewDescr() const {
  return std::make_unique<TdProbeBreakpointDescr>(Key());
}

bool TdProbeBpCategory::EditDescr(ide::BfUserBreakpointDescr& descr) {
  // A description of another class, or one made under another key, is refused before any page
  // opens.
  auto* probe = dynamic_cast<TdProbeBreakpointDescr*>(&descr);
  if (!probe || probe->Category() != Key()) return false;
  TdBpProbePage page(*probe);
  return platform::ui::ModalDoor::Run(page) == platform::ui::IDOK;
}

// The enabled flag is not copied into the description, and Create does not set it either.
std::unique_ptr<ide::BfUserBreakpointDescr> TdProbeBpCategory::Describe(
    const ide::DkUserBreakpointBase& bp) const {
  auto* probe = dynamic_cast<const TdProbeBreakpoint*>(&bp);
  if (!probe) return nullptr;
  auto descr = std::make_unique<TdProbeBreakpointDescr>(Key());
  descr->probe = probe->probe;
  descr->edge = probe->edge;
  descr->condition = probe->condition;
  descr->action = probe->action;
  return descr;
}

std::unique_ptr<ide::DkUserBreakpointBase> TdProbeBpCategory::Create(
    const ide::BfUserBreakpointDescr& descr, std::string* reason) const {
  auto* probe = dynamic_cast<const TdProbeBreakpointDescr*>(&descr);
  if (!probe || probe->Category() != Key()) {
    if (reason) *reason = "not a " + Label() + " breakpoint";
    return nullptr;
  }
  if (!probe->IsValid(reason)) return nullptr;
  auto bp = std::make_unique<TdProbeBreakpoint>(Key());
  bp->probe = probe->probe;
  bp->edge = probe->edge;
  bp->condition = probe->condition;
  bp->action = probe->action;
  return bp;
}

bool TdProbeBpCategory::Save(const ide::DkUserBreakpointBase& bp, ide::IfPerOStream& out) const {
  auto* probe = dynamic_cast<const TdProbeBreakpoint*>(&bp);
  if (!probe) return false;
  // The first put that fails stops the rest and makes the result false. The edge is stored as its
  // number, so the values of ProbeEdge are part of the saved format.
  return out.PutUnsigned(probe->probe) && out.PutUnsigned(static_cast<uint32_t>(probe->edge)) &&
         out.PutBool(probe->enabled) && ide::PutCondition(out, probe->condition) &&
         ide::PutAction(out, probe->action);
}

std::unique_ptr<ide::DkUserBreakpointBase> TdProbeBpCategory::Load(ide::IfPerIStream& in) const {
  auto bp = std::make_unique<TdProbeBreakpoint>(Key());
  uint32_t edge = 0;
  // The edge is read into a plain integer so that it can be range-checked before it becomes a
  // ProbeEdge.
  if (!in.GetUnsigned(bp->probe) || !in.GetUnsigned(edge) || !in.GetBool(bp->enabled) ||
      !ide::GetCondition(in, bp->condition) || !ide::GetAction(in, bp->action)) {
    return nullptr;
  }
  if (bp->probe >= kProbeCount || edge > static_cast<uint32_t>(ProbeEdge::kFalling)) {
    return nullptr;
  }
  bp->edge = static_cast<ProbeEdge>(edge);
  return bp;
}

// ---- range breakpoints ----------------------------------------------------

bool ParseHexAddress(const std::string& text, uint32_t* value) {
  // Blanks around the number are dropped, so " 0x1F " gives 31. The prefix is removed only when
  // something follows it; a bare "0x" keeps its 'x' and fails as a bad digit.
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return false;
  size_t last = text.find_last_not_of(" \t");
  std::string digits = text.substr(first, last - first + 1);
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    digits.erase(0, 2);
  }
  if (digits.empty()) return false;
  uint64_t v = 0;
  for (char c : digits) {
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else {
      return false;
    }
    v = v * 16 + static_cast<uint64_t>(d);
    // Checking after each digit keeps the 64-bit sum from overflowing however long the text is.
    // "100000000" fails at its ninth digit, while leading zeros do no harm. The caller's value is
    // written only on success.
    if (v > 0xFFFFFFFFull) return false;
  }
  *value = static_cast<uint32_t>(v);
  return true;
}

std::string HexAddressText(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(value));
  return text;
}

namespace {

bool Blank(const std::string& text) { return text.find_first_not_of(" \t") == std::string::npos; }

// Start and end of a range description; the end is the start when none
// is given.
bool ReadRange(const TdRangeBreakpointDescr& d, uint32_t* start, uint32_t* end, bool* endGiven,
               std::string* reason) {
  auto fail = [&](const char* why) {
    if (reason) *reason = why;
    return false;
  };
  // A blank start gets its own message, ahead of the one for a malformed number.
  if (Blank(d.start)) return fail("no start address");
  if (!ParseHexAddress(d.start, start)) return fail("the start address is not a hexadecimal number");
  *endGiven = !Blank(d.end);
  *end = *start;
  if (*endGiven) {
    if (!ParseHexAddress(d.end, end)) return fail("the end address is not a hexadecimal number");
    // An end equal to the start is allowed. The endGiven flag keeps that case apart from a range
    // with no end.
    if (*end < *start) return fail("the end address is below the start address");
  }
  return true;
}

// Brings an address to one form, so "1F" is shown as "0x1f". Text that does not parse is returned
// unchanged, so an invalid description can still be displayed.
std::string Shown(const std::string& text) {
  uint32_t value = 0;
  return ParseHexAddress(text, &value) ? HexAddressText(value) : text;
}

}  // namespace

// The parsed addresses are dropped here; Create parses the texts again for itself.
bool TdRangeBreakpointDescr::IsValid(std::string* reason) const {
  uint32_t start = 0;
  uint32_t end = 0;
  bool endGiven = false;
  if (!ReadRange(*this, &start, &end, &endGiven, reason)) return false;
  return CheckRecords(condition, action, reason);
}

// Unlike the probe's text, this one leaves out the condition.
std::string TdRangeBreakpointDescr::Text() const {
  std::string text = category_ + " @ " + Shown(start);
  if (!Blank(end)) text += " - " + Shown(end);
  return text;
}

// The category is held by reference and asked for its key and accepted codes later, so it must
// outlive the breakpoint.
TdRangeBreakpoint::TdRangeBreakpoint(const RangeBpCategory& category, uint32_t start, uint32_t end,
                                     bool endGiven, int type)
    : category_(category), start_(start), end_(end), endGiven_(endGiven), type_(type) {}

std::string TdRangeBreakpoint::Category() const { return category_.Key(); }

// A code the category does not accept returns 0 without calling the handler. Otherwise the record
// is kept only if the handler returns 0, so Disarm clears just what was really set.
int TdRangeBreakpoint::Arm(ide::DbuLowLevelBreakHandler& handler) {
  if (!category_.Accepts(type_)) return 0;
  ide::Dbu::UserLowLevelBreakpoint low;
  low.record.type = type_;
  low.record.words[ide::kRangeStartWord] = static_cast<int32_t>(start_);
  low.record.words[ide::kRangeEndWord] = static_cast<int32_t>(end_);
  low.record.words[ide::kRangeEndGivenWord] = endGiven_ ? 1 : 0;
  const int result = handler.SetLowLevel(low.record);
  if (result == 0) lowLevel_.push_back(low);
  return result;
}

// Goes through all records even after a failure and returns the first non-zero result: 0, 5, 7
// gives 5. The list is emptied in either case, so a second call does nothing and returns 0.
int TdRangeBreakpoint::Disarm(ide::DbuLowLevelBreakHandler& handler) {
  int first = 0;
  for (const auto& low : lowLevel_) {
    const int result = handler.ClearLowLevel(low.record);
    if (first == 0) first = result;
  }
  lowLevel_.clear();
  return first;
}

std::unique_ptr<ide::BfUserBreakpointDescr> RangeBpCategory::NewDescr() const {
  return std::make_unique<TdRangeBreakpointDescr>(Key());
}

bool RangeBpCategory::EditDescr(ide::BfUserBreakpointDescr& descr) {
  auto* range = dynamic_cast<TdRangeBreakpointDescr*>(&descr);
  if (!range || range->Category() != Key()) return false;
  TdBpRangePage page(*range);
  return platform::ui::ModalDoor::Run(page) == platform::ui::IDOK;
}

std::unique_ptr<ide::BfUserBreakpointDescr> RangeBpCategory::Describe(
    const ide::DkUserBreakpointBase& bp) const {
  auto* range = dynamic_cast<const TdRangeBreakpoint*>(&bp);
  if (!range) return nullptr;
  auto descr = std::make_unique<TdRangeBreakpointDescr>(Key());
  descr->start = HexAddressText(range->Start());
  // The end stays blank when none was given, so Create on this description finds no end again.
  if (range->EndGiven()) descr->end = HexAddressText(range->End());
  const int type = range->Type();
  descr->memory = type >= ide::kRangeDataBase ? ide::RangeMemory::kData : ide::RangeMemory::kCode;
  // The last digit of the code is the access, so 102 and 112 both give access 2; the comparison
  // above it picks the memory.
  descr->access = static_cast<ide::RangeAccess>(type % 10);
  descr->condition = range->condition;
  descr->action = range->action;
  return descr;
}

std::unique_ptr<ide::DkUserBreakpointBase> RangeBpCategory::Create(
    const ide::BfUserBreakpointDescr& descr, std::string* reason) const {
  auto* range = dynamic_cast<const TdRangeBreakpointDescr*>(&descr);
  if (!range || range->Category() != Key()) {
    if (reason) *reason = "not a " + Label() + " breakpoint";
    return nullptr;
  }
  uint32_t start = 0;
  uint32_t end = 0;
  bool endGiven = false;
  // Address errors are reported ahead of expression errors, in the same order as in IsValid.
  if (!ReadRange(*range, &start, &end, &endGiven, reason) ||
      !CheckRecords(range->condition, range->action, reason)) {
    return nullptr;
  }
  auto bp = std::make_unique<TdRangeBreakpoint>(*this, start, end, endGiven, range->Type());
  bp->condition = range->condition;
  bp->action = range->action;
  return bp;
}

bool RangeBpCategory::Save(const ide::DkUserBreakpointBase& bp, ide::IfPerOStream& out) const {
  auto* range = dynamic_cast<const TdRangeBreakpoint*>(&bp);
  if (!range) return false;
  // The end is written even when none was given; it then equals the start, and Load depends on
  // that.
  return out.PutUnsigned(range->Start()) && out.PutUnsigned(range->End()) &&
         out.PutBool(range->EndGiven()) && out.PutUnsigned(static_cast<uint32_t>(range->Type())) &&
         out.PutBool(range->enabled) && ide::PutCondition(out, range->condition) &&
         ide::PutAction(out, range->action);
}

// Fields are read into locals because the addresses and the code can be set only through the
// constructor, and nothing is built until they pass.
std::unique_ptr<ide::DkUserBreakpointBase> RangeBpCategory::Load(ide::IfPerIStream& in) const {
  uint32_t start = 0;
  uint32_t end = 0;
  uint32_t type = 0;
  bool endGiven = false;
  bool enabled = true;
  ide::BreakCondition condition;
  ide::BreakAction action;
  if (!in.GetUnsigned(start) || !in.GetUnsigned(end) || !in.GetBool(endGiven) ||
      !in.GetUnsigned(type) || !in.GetBool(enabled) || !ide::GetCondition(in, condition) ||
      !ide::GetAction(in, action)) {
    return nullptr;
  }
  // Without a given end, the stored end must equal the start, as ReadRange makes it. A record with
  // start 0x10, end 0x20 and no end given is therefore refused.
  if (!Accepts(static_cast<int>(type)) || end < start || (!endGiven && end != start)) {
    return nullptr;
  }
  auto bp = std::make_unique<TdRangeBreakpoint>(*this, start, end, endGiven, static_cast<int>(type));
  bp->enabled = enabled;
  bp->condition = std::move(condition);
  bp->action = std::move(action);
  return bp;
}

}  // namespace idedriver
