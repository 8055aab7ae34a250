// The debugger kit's breakpoint interfaces as the driver meets them:
// the record that reaches the driver's set and clear operations, the
// user breakpoint categories with their descriptions and breakpoints, the
// low-level breakpoints that a user breakpoint arms, and the workspace's
// persistent streams. The driver implements the categories; the host's
// breakpoint dialog and workspace (the harness, tests) drive them, and a
// low-level handler carries what they arm to the driver's set and clear.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/hosts/ide/location.h"

namespace ide {

// ---- breakpoint types and the record the driver sees --------------------

// The type of a breakpoint as the driver's set and clear operations see it.
inline constexpr int kCodeBreakType = 0;
// Range access codes: memory base plus access.
inline constexpr int kRangeCodeBase = 100;  // 100 read/write, 101 read, 102 write
inline constexpr int kRangeDataBase = 110;  // 110 read/write, 111 read, 112 write
enum class RangeMemory { kCode, kData };
enum class RangeAccess { kReadWrite = 0, kRead = 1, kWrite = 2 };

inline constexpr int RangeType(RangeMemory memory, RangeAccess access) {
  return (memory == RangeMemory::kCode ? kRangeCodeBase : kRangeDataBase) +
         static_cast<int>(access);
}
inline constexpr bool IsRangeType(int type) {
  return (type >= kRangeCodeBase && type <= kRangeCodeBase + 2) ||
         (type >= kRangeDataBase && type <= kRangeDataBase + 2);
}

// The record that reaches the driver (DcBreakpointRecord, location.h):
// a code breakpoint (type 0) carries its location record (kind, second
// word, address, high word of the address); a range carries {start, the
// kit's serial number of the low-level breakpoint, end, 1 when an end was
// given}. Clearing a range matches words 0, 2 and 3 and the type.
using BreakRecord = DcBreakpointRecord;
inline constexpr int kRangeStartWord = 0;
inline constexpr int kRangeSerialWord = 1;
inline constexpr int kRangeEndWord = 2;
inline constexpr int kRangeEndGivenWord = 3;

// ---- the workspace's persistent streams ---------------------------------

// Values go out and come back in the same order; every call answers false
// when the stream failed (full, closed, or, reading, at its end or at a
// value of another kind).
class IfPerOStream {
 public:
  virtual ~IfPerOStream() = default;
  virtual bool PutUnsigned(uint32_t value) = 0;
  virtual bool PutBool(bool value) = 0;
  virtual bool PutText(const std::string& text) = 0;
};

class IfPerIStream {
 public:
  virtual ~IfPerIStream() = default;
  virtual bool GetUnsigned(uint32_t& value) = 0;
  virtual bool GetBool(bool& value) = 0;
  virtual bool GetText(std::string& text) = 0;
};

// ---- conditions and actions of user breakpoints -------------------------

enum class ConditionKind : uint32_t { kTrue = 0, kChanged = 1 };

// The kit's condition record: an expression (empty: always), whether the
// stop needs it true or changed, and how many hits to pass over.
struct BreakCondition {
  std::string expression;
  ConditionKind kind = ConditionKind::kTrue;
  uint32_t skipCount = 0;
  bool operator==(const BreakCondition&) const = default;
};

// The kit's action record: an expression evaluated at each stop.
struct BreakAction {
  std::string expression;
  bool operator==(const BreakAction&) const = default;
};

// The kit's text of a condition, appended to a breakpoint's description:
// empty without expression and skip count.
inline std::string ConditionText(const BreakCondition& c) {
  std::string text;
  if (!c.expression.empty()) {
    text += " if " + c.expression + (c.kind == ConditionKind::kChanged ? " changed" : " true");
  }
  if (c.skipCount != 0) text += " skip " + std::to_string(c.skipCount);
  return text;
}

// The kit's records in a persistent stream: expression, kind, skip count;
// the action's expression.
inline bool PutCondition(IfPerOStream& out, const BreakCondition& c) {
  return out.PutText(c.expression) && out.PutUnsigned(static_cast<uint32_t>(c.kind)) &&
         out.PutUnsigned(c.skipCount);
}
inline bool GetCondition(IfPerIStream& in, BreakCondition& c) {
  uint32_t kind = 0;
  if (!in.GetText(c.expression) || !in.GetUnsigned(kind) || !in.GetUnsigned(c.skipCount)) {
    return false;
  }
  if (kind > static_cast<uint32_t>(ConditionKind::kChanged)) return false;
  c.kind = static_cast<ConditionKind>(kind);
  return true;
}
inline bool PutAction(IfPerOStream& out, const BreakAction& a) { return out.PutText(a.expression); }
inline bool GetAction(IfPerIStream& in, BreakAction& a) { return in.GetText(a.expression); }

// ---- low-level breakpoints ----------------------------------------------

// The kit's handler of low-level breakpoints: setting one makes the kit
// call the driver's set-breakpoint operation with the record, clearing it
// the clear operation. Both answer the driver's host result (0 success).
class DbuLowLevelBreakHandler {
 public:
  virtual ~DbuLowLevelBreakHandler() = default;
  // Gives the record its serial number (word 1) and sets it.
  virtual int SetLowLevel(BreakRecord& record) = 0;
  virtual int ClearLowLevel(const BreakRecord& record) = 0;
};

namespace Dbu {
// One low-level breakpoint that a user breakpoint holds while armed.
struct UserLowLevelBreakpoint {
  BreakRecord record;
};
}  // namespace Dbu

// ---- user breakpoints, descriptions and categories ----------------------

// A breakpoint of a user category as the kit keeps it: the enable flag,
// the condition and action, and the low-level breakpoints it armed.
class DkUserBreakpointBase {
 public:
  virtual ~DkUserBreakpointBase() = default;
  // The key of the category that made it.
  virtual std::string Category() const = 0;
  // Arms the breakpoint in the target through the kit's handler; the
  // driver's host result of the first failure, else 0.
  virtual int Arm(DbuLowLevelBreakHandler& handler) = 0;
  // Clears what Arm set; 0 or the first failure.
  virtual int Disarm(DbuLowLevelBreakHandler& handler) = 0;

  bool enabled = true;
  BreakCondition condition;
  BreakAction action;
};

// A user breakpoint over an address range (the kit's ULE breakpoints).
class DkUleUserBreakpointBase : public DkUserBreakpointBase {
 public:
  const std::vector<Dbu::UserLowLevelBreakpoint>& LowLevel() const { return lowLevel_; }

 protected:
  std::vector<Dbu::UserLowLevelBreakpoint> lowLevel_;
};

namespace Dbu {
using CommonBreakpoint = DkUserBreakpointBase;
using CommonUleBreakpoint = DkUleUserBreakpointBase;
}  // namespace Dbu

// The editable description of a user breakpoint, as the host's breakpoint
// dialog fills it through the category's property page.
class BfUserBreakpointDescr {
 public:
  virtual ~BfUserBreakpointDescr() = default;
  // The key of the category it belongs to.
  virtual std::string Category() const = 0;
  // True when a breakpoint can be made of it; else `reason` says why.
  virtual bool IsValid(std::string* reason) const = 0;
  // The text the host lists the breakpoint under.
  virtual std::string Text() const = 0;

  BreakCondition condition;
  BreakAction action;
};

// A user breakpoint category: it names itself to the host, opens its
// property page, makes breakpoints of valid descriptions, describes them
// and keeps them in the workspace.
class BfUserBreakCategoryProvider {
 public:
  virtual ~BfUserBreakCategoryProvider() = default;
  virtual std::string Key() const = 0;
  virtual std::string Label() const = 0;
  // A description with the page's starting values.
  virtual std::unique_ptr<BfUserBreakpointDescr> NewDescr() const = 0;
  // Runs the category's property page modally on `descr`; true when the
  // user closed it with OK (the description is then valid).
  virtual bool EditDescr(BfUserBreakpointDescr& descr) = 0;
  // The description of a breakpoint, ready to edit again.
  virtual std::unique_ptr<BfUserBreakpointDescr> Describe(const DkUserBreakpointBase& bp) const = 0;
  // A breakpoint made of `descr`; null, with the reason, when it is not
  // valid or not of this category.
  virtual std::unique_ptr<DkUserBreakpointBase> Create(const BfUserBreakpointDescr& descr,
                                                       std::string* reason) const = 0;
  // Workspace persistence; false when the stream failed or held no
  // breakpoint of this category.
  virtual bool Save(const DkUserBreakpointBase& bp, IfPerOStream& out) const = 0;
  virtual std::unique_ptr<DkUserBreakpointBase> Load(IfPerIStream& in) const = 0;
};

}  // namespace ide
