// The gang serialization the run calls: per-target numbering, the label
// read, the serial-number preparation and the used-list line per target.
// These are minimal bodies under the names the gang serialization gives
// them; they hand every target the single build's values and record a
// passed target through the single build's used-list append.
#pragma once

#include <cstdint>
#include <string>

#include "gang/engine/gang_state.h"

namespace gang {

// Serial-number bytes a target gets at most.
inline constexpr int32_t kGangSnBytes = 256;
// The serial-number memory bytes to write, interleaved per target (byte i
// of target t at i * 6 + t).
extern uint8_t g_gangSnWriteBytes[kGangSnBytes * kGangTargets];

// The next serial numbers of the enabled targets: 1, or 0 when
// serialization is off.
int32_t Sn_Next_Number_Gang();
// The next IEEE addresses: 1, or 0 when the option numbers none.
int32_t Ieee_Next_Address_Gang();
// Reads the targets' labels: 0, 633, or flag bits (1 done, 32 a label was
// found).
int32_t Label_Read_Gang();
// The used-list line of target t (0..5): 1.
int32_t Used_List_Append_Gang(int32_t target);
// The serial-number preparation; with `write` the Write SN step follows.
// 1, or 15 when the user declined.
int32_t PrepareSnGang(int32_t write);

// Target t's serial-number text (what its used-list line carries) and the
// label text read from it.
std::string Gang_Serial_Text(int t);
std::string Gang_Label_Text(int t);
// The serial-number editor after Read SN.
void Gang_Sn_Editor();

}  // namespace gang
