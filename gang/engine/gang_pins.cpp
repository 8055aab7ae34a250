// The gang adapter's lines in the pin release, port set-up and power
// sequences.
#include "gang/engine/gang_pins.h"

#include "protocol/gang_opcodes.h"

namespace {

// The release drives the gang connector's line G and leaves lines A, E and
// F and the second supply switch as they are.
constexpr uint8_t kRelease[] = {protocol::ADP_DEBUG_DETACH_1,  protocol::ADP_DEBUG_DETACH_2,
                                protocol::GANG_LINE_G_LOW,     protocol::ADP_IO_B_LOW,
                                protocol::ADP_DEBUG_CLOCK_LOW, protocol::ADP_IO_C_HIGH,
                                protocol::ADP_IO_D_HIGH};
constexpr uint8_t kReleaseOther[] = {protocol::GANG_LINE_G_LOW, protocol::ADP_IO_B_LOW,
                                     protocol::ADP_DEBUG_CLOCK_LOW, protocol::ADP_IO_C_HIGH,
                                     protocol::ADP_IO_D_HIGH};
// States 1 and 2 leave the debug port attached.
constexpr uint8_t kReleaseHigh[] = {protocol::ADP_DEBUG_ATTACH_1,   protocol::ADP_DEBUG_ATTACH_2,
                                    protocol::GANG_LINE_G_HIGH,     protocol::ADP_IO_B_HIGH,
                                    protocol::ADP_DEBUG_CLOCK_HIGH, protocol::ADP_IO_C_LOW,
                                    protocol::ADP_IO_D_LOW};
constexpr uint8_t kReleaseLow[] = {protocol::ADP_DEBUG_ATTACH_1,  protocol::ADP_DEBUG_ATTACH_2,
                                   protocol::GANG_LINE_G_LOW,     protocol::ADP_IO_B_LOW,
                                   protocol::ADP_DEBUG_CLOCK_LOW, protocol::ADP_IO_C_LOW,
                                   protocol::ADP_IO_D_LOW};
// The supply path to the targets follows where their supply comes from.
constexpr uint8_t kFedFromOutside[] = {protocol::GANG_SUPPLY_PATH_LOW};
constexpr uint8_t kFedByAdapter[] = {protocol::ADP_IO_E_LOW, protocol::GANG_SUPPLY_PATH_HIGH};

}  // namespace

const AdapterPins kGangPins = {
    .name = "gang",
    .release = kRelease,
    .releaseState = {kReleaseOther, kReleaseHigh, kReleaseLow},
    .portFlush = false,
    .resetHoldMs = 0,
    .offLevelApart = true,
    .supplyLines = {kFedFromOutside, kFedByAdapter},
    .settleBySetting = true,
    .settleOff = false,
};
