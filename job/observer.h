// What a run tells the one who watches it: the report's lines, the lamps
// by role, the banner, the fields by role, the questions, the progress.
// Each edition has its own observer: the programmers show it in their
// window and ask the user (or answer by themselves while nobody watches),
// the libraries keep the report and take each question's fixed answer.
#pragma once

#include <cstdint>
#include <string_view>

#include "job/roles.h"

namespace job {

// Targets by bit: bit t is target t (0..5).
using TargetMask = uint8_t;
// Every target: a lamp role's whole row.
inline constexpr TargetMask kEveryTarget = 0x3F;

// The answers a question offers, and the one given.
enum class Answers : uint8_t { kOk, kOkCancel, kYesNo };
enum class Answer : uint8_t { kOk, kCancel, kYes, kNo };
enum class Severity : uint8_t { kError, kWarning };

struct Question {
  std::string_view caption;  // the box's title as the edition words it
  std::string_view text;
  Answers answers = Answers::kOk;
  Severity severity = Severity::kError;
};

class Observer {
 public:
  virtual ~Observer() = default;
  // A piece of the report: a step's line, or its ending.
  virtual void Line(std::string_view text) = 0;
  virtual Answer Ask(const Question& question) = 0;
  virtual void Lamp(LampRole /*role*/, TargetMask /*targets*/, LampState /*state*/) {}
  virtual void Banner(BannerState /*state*/) {}
  // `target` -1: the run's one field of that role.
  virtual void Field(FieldRole /*role*/, int /*target*/, std::string_view /*text*/) {}
  virtual void Progress(int32_t /*percent*/) {}
  // Nobody answers the questions: one whose yes would write part of the
  // image is taken as no without being asked.
  virtual bool Unattended() const { return false; }
};

}  // namespace job
