// The driver's two sample breakpoint categories: probe breakpoints and
// range breakpoints. They live in the kit's breakpoint system and the
// host's workspace; neither touches the target. A range breakpoint arms a
// low-level breakpoint of its access code, which reaches the driver's set
// operation; the driver only records it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/hosts/ide/breakpoints.h"

namespace idedriver {

// Keys and labels of the two categories: the 7.50 build keys them
// "SAMPLE_PROBE" and "SAMPLE_RANGE"; the older builds use one name for both.
struct CategoryNames {
  const char* probeKey;
  const char* probeLabel;
  const char* rangeKey;
  const char* rangeLabel;
};
inline constexpr CategoryNames kSampleKeyedCategories{"SAMPLE_PROBE", "Probe", "SAMPLE_RANGE",
                                                      "Range"};
inline constexpr CategoryNames kSingleNameCategories{"Probe", "Probe", "Range", "Range"};

// The kit's check of a condition or action expression (the host's
// expression evaluator stands outside the driver): an empty expression
// is fine; otherwise its brackets must pair and it must not end in an
// operator.
bool CheckExpression(const std::string& expression, std::string* reason);

// ---- probe breakpoints ----------------------------------------------------

inline constexpr uint32_t kProbeCount = 3;
enum class ProbeEdge : uint32_t { kRising = 0, kFalling = 1 };

class TdProbeBreakpointDescr final : public ide::BfUserBreakpointDescr {
 public:
  explicit TdProbeBreakpointDescr(std::string category) : category_(std::move(category)) {}
  std::string Category() const override { return category_; }
  // Valid when the probe number is below 3 and both expressions pass.
  bool IsValid(std::string* reason) const override;
  // "<key> @ Probe# <n> rising|falling" and the condition's text.
  std::string Text() const override;

  uint32_t probe = 0;
  ProbeEdge edge = ProbeEdge::kRising;

 private:
  std::string category_;
};

class TdProbeBreakpoint final : public ide::Dbu::CommonBreakpoint {
 public:
  explicit TdProbeBreakpoint(std::string category) : category_(std::move(category)) {}
  std::string Category() const override { return category_; }
  // A probe has no effect on the target: nothing is armed.
  int Arm(ide::DbuLowLevelBreakHandler&) override { return 0; }
  int Disarm(ide::DbuLowLevelBreakHandler&) override { return 0; }

  uint32_t probe = 0;
  ProbeEdge edge = ProbeEdge::kRising;

 private:
  std::string category_;
};

class TdProbeBpCategory final : public ide::BfUserBreakCategoryProvider {
 public:
  explicit TdProbeBpCategory(const CategoryNames& names) : names_(names) {}
  std::string Key() const override { return names_.probeKey; }
  std::string Label() const override { return names_.probeLabel; }
  std::unique_ptr<ide::BfUserBreakpointDescr> NewDescr() const override;
  bool EditDescr(ide::BfUserBreakpointDescr& descr) override;
  std::unique_ptr<ide::BfUserBreakpointDescr> Describe(
      const ide::DkUserBreakpointBase& bp) const override;
  std::unique_ptr<ide::DkUserBreakpointBase> Create(const ide::BfUserBreakpointDescr& descr,
                                                    std::string* reason) const override;
  // Probe number, edge, enable flag, then the condition and action records.
  bool Save(const ide::DkUserBreakpointBase& bp, ide::IfPerOStream& out) const override;
  std::unique_ptr<ide::DkUserBreakpointBase> Load(ide::IfPerIStream& in) const override;

 private:
  CategoryNames names_;
};

// ---- range breakpoints ----------------------------------------------------

// Reads an address as the range page shows it: hexadecimal, with or
// without "0x", at most 32 bits. False for anything else.
bool ParseHexAddress(const std::string& text, uint32_t* value);
// "0x" and the value in lower-case hexadecimal.
std::string HexAddressText(uint32_t value);

class TdRangeBreakpointDescr final : public ide::BfUserBreakpointDescr {
 public:
  explicit TdRangeBreakpointDescr(std::string category) : category_(std::move(category)) {}
  std::string Category() const override { return category_; }
  // Valid with a start address and either no end or an end not below the
  // start.
  bool IsValid(std::string* reason) const override;
  // "<key> @ <start> - <end>" ("<key> @ <start>" without an end).
  std::string Text() const override;
  int Type() const { return ide::RangeType(memory, access); }

  std::string start;  // texts as the page shows them
  std::string end;
  ide::RangeMemory memory = ide::RangeMemory::kData;
  ide::RangeAccess access = ide::RangeAccess::kReadWrite;

 private:
  std::string category_;
};

class RangeBpCategory;

class TdRangeBreakpoint final : public ide::Dbu::CommonUleBreakpoint {
 public:
  TdRangeBreakpoint(const RangeBpCategory& category, uint32_t start, uint32_t end, bool endGiven,
                    int type);
  std::string Category() const override;
  // When the category takes the access code: one low-level breakpoint over
  // {start, end} (end = start without an end), kept while armed.
  int Arm(ide::DbuLowLevelBreakHandler& handler) override;
  int Disarm(ide::DbuLowLevelBreakHandler& handler) override;

  uint32_t Start() const { return start_; }
  uint32_t End() const { return end_; }
  bool EndGiven() const { return endGiven_; }
  int Type() const { return type_; }

 private:
  const RangeBpCategory& category_;
  uint32_t start_;
  uint32_t end_;
  bool endGiven_;
  int type_;
};

class RangeBpCategory final : public ide::BfUserBreakCategoryProvider {
 public:
  explicit RangeBpCategory(const CategoryNames& names) : names_(names) {}
  std::string Key() const override { return names_.rangeKey; }
  std::string Label() const override { return names_.rangeLabel; }
  // The access codes 100-102 and 110-112.
  bool Accepts(int type) const { return ide::IsRangeType(type); }
  std::unique_ptr<ide::BfUserBreakpointDescr> NewDescr() const override;
  bool EditDescr(ide::BfUserBreakpointDescr& descr) override;
  std::unique_ptr<ide::BfUserBreakpointDescr> Describe(
      const ide::DkUserBreakpointBase& bp) const override;
  std::unique_ptr<ide::DkUserBreakpointBase> Create(const ide::BfUserBreakpointDescr& descr,
                                                    std::string* reason) const override;
  // Start, end, whether an end was given, access code, enable flag, then
  // the condition and action records.
  bool Save(const ide::DkUserBreakpointBase& bp, ide::IfPerOStream& out) const override;
  std::unique_ptr<ide::DkUserBreakpointBase> Load(ide::IfPerIStream& in) const override;

 private:
  CategoryNames names_;
};

// ---- the driver's side ----------------------------------------------------

// The two sample categories of one driver session: made by the driver's
// category registration, which names them to the host, and deleted by its
// category removal.
class SampleCategories {
 public:
  explicit SampleCategories(const CategoryNames& names) : probe_(names), range_(names) {}
  TdProbeBpCategory& Probe() { return probe_; }
  RangeBpCategory& Range() { return range_; }

 private:
  TdProbeBpCategory probe_;
  RangeBpCategory range_;
};

}  // namespace idedriver
