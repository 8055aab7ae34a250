// The numbered engine errors and their texts. Engine operations return 1 for
// success, 16 for a range beyond the target flash, otherwise one of these
// numbers (or 0); the applications show the text in their reports.
#pragma once

#include <cstdint>
#include <string>

// One list names every error, gives its number and its report text; it
// drives both the names below and g_engineErrors.
// clang-format off
#define YQD_ENGINE_ERRORS(X)                                                                     \
  X(kErrFirmwareDownload,   501, "YQD firmware download error.")                                 \
  X(kErrAdapterAccess,      502, "Access to YQD failed.")                                        \
  X(kErrVccTooLow,          504, "Target Vcc is too low - procedure terminated")                 \
  X(kErrCodeEmpty,          520, "Code contents is empty - nothing to program - program terminated") \
  X(kErrTargetInit,         600, "Communication intialization with target device error.")        \
  X(kErrTargetBlocked,      601, "Access to target blocked - debug is disabled.")                \
  X(kErrProgramVerify,      602, "Flash programming verify error.")                              \
  X(kErrDataFlashVerify,    603, "Read Data Flash with CS or PSA verification error.")           \
  X(kErrFlashProgram,       604, "Flash programming error.")                                     \
  X(kErrIeeeInRetain,       620, "IEEE addr located in the Retain Space location error")         \
  X(kErrSnInRetain,         621, "SN located in the Retain Space location error")                \
  X(kErrModelInRetain,      622, "Model located in the Retain Space location error")             \
  X(kErrCodeInRetain,       623, "Code located in the Retain Space location error")              \
  X(kWarnSnInCode,          624, "SN located in the Code Space location warning")                \
  X(kWarnModelInCode,       625, "Model located in the Code Space location warning")             \
  X(kErrCodeOutsideFlash,   626, "Code located out of the flash space error")                    \
  X(kErrCodeFileData,       627, "Code file data error")                                         \
  X(kErrReadAddress,        628, "Read Flash address error")                                    \
  X(kWarnReadNotSelected,   629, "Read Flash with not selected flash space warning")             \
  X(kErrBlankCheck,         630, "Flash segment blank check failed")                             \
  X(kErrEraseFailed,        631, "Flash sector erase failed.")                                   \
  X(kErrFlashVerify,        632, "Flash verify error.")                                          \
  X(kErrDataRead,           633, "Data read error.")                                             \
  X(kErrRetainRead,         634, "Retain Data read error.")                                      \
  X(kErrRetainWrite,        635, "Retain Data write error.")                                     \
  X(kErrRetainVerify,       636, "Retain Data verify error.")                                    \
  X(kErrIeeeNotBlank,       637, "Flash not blank in the IEEE address location error.")          \
  X(kErrChecksumVerify,     638, "Flash check sum verify error.")                                \
  X(kErrRetainEmpty,        639, "Retain data selected, however size of this data are zero.")
// clang-format on

enum EngineError : int32_t {
#define YQD_ENGINE_ERROR_NAME(name, code, text) name = code,
  YQD_ENGINE_ERRORS(YQD_ENGINE_ERROR_NAME)
#undef YQD_ENGINE_ERROR_NAME
};

// Results that are no errors.
inline constexpr int32_t kResultOk = 1;
// A range beyond the target flash.
inline constexpr int32_t kResultOutOfRange = 16;

struct EngineErrorRecord {
  int32_t code;
  char text[200];
};

// Ended by a record with code 0.
extern const EngineErrorRecord g_engineErrors[];

// The text of `code` followed by "\r\n", or an empty text when no record has
// that code. Codes below -499 are looked up without their sign.
std::string Engine_Error_Text(int32_t code);
