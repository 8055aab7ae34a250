// The roles a programming run speaks of: the lamps it sets, the states a
// lamp shows, the banner, and the fields it fills. The run names a role;
// each window maps the role to its own control and picture (the single
// window has a lamp per step, the gang window a row of six per group of
// steps), and the libraries, which have no window, take only the report.
#pragma once

#include <cstddef>
#include <cstdint>

namespace job {

// A lamp by the step it shows. Targets are numbered from 0: the gang's six,
// or the single target (0) and, while a master and slave pair is programmed,
// the slave (1).
enum class LampRole : uint8_t {
  kOverAll,  // the whole run (AUTO PROGRAM)
  kConnect,
  kErase,
  kBlank,
  kWrite,
  kVerify,
  kRead,
  kSerial,
  kIeee,
  kChecksum,
  kLock,
  kClock,
};
inline constexpr size_t kLampRoleCount = static_cast<size_t>(LampRole::kClock) + 1;

// What a lamp shows.
enum class LampState : uint8_t {
  kOff,
  kPending,  // the step is still to run
  kRunning,
  kPassed,
  kFailed,
  kNotDone,  // the step did not run; the gang shows a locked target so
  kPartly,   // not blank, but blank wherever the code goes
  kWritten,  // erased or written, not yet checked
};
inline constexpr size_t kLampStateCount = static_cast<size_t>(LampState::kWritten) + 1;

// The run's banner.
enum class BannerState : uint8_t {
  kIdle,
  kBusy,
  kPassed,
  kFailed,
  kPassedSomeNotLocked,  // passed, but a target failed its lock step
};
inline constexpr size_t kBannerStateCount =
    static_cast<size_t>(BannerState::kPassedSomeNotLocked) + 1;

// A field by what it shows.
enum class FieldRole : uint8_t {
  kStepText,       // the step under way
  kSerial,         // the serial number to write (the user may type in it)
  kIeee,           // the IEEE address to write (the user may type in it)
  kReadIeee,       // the IEEE address read from the target
  kChecksum,       // the code image's sum
  kFlashChecksum,  // the sum read from the target
  kTargetName,
  kTargetId,
  kFrequency,
  kResult,
  kCodeFileName,
  kCodeFolder,
  kSlaveCodeName,
  kScriptFile,
  kListFileName,
  kAdapterLabel,
  kAdapterSerial,  // the adapter's serial number while several are plugged in
};
inline constexpr size_t kFieldRoleCount = static_cast<size_t>(FieldRole::kAdapterSerial) + 1;

}  // namespace job
