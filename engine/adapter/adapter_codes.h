// Conversions between engine values and the adapters' codes: supply levels,
// measurement samples, the interface clock, the identity block, serial
// numbers and the probe answers. Pure functions; the link calls are in
// adapter_control.cpp and adapter_identity.cpp.
#pragma once

#include <cstdint>

// ---- Supply ----

// The supply code of an older adapter for a level in mV: adapter type 6 has a
// 5-bit regulator code (inverted) and an enable bit 0x40; the others a DAC
// with eight steps of 200 mV from 2100 mV.
int Adapter_Vcc_Level_Code(int adapterType, int millivolts);

// The command that carries a supply code on the wire: opcode 18 or 19 and
// the operand byte, by hardware version and adapter type.
struct AdapterVccCommand {
  uint8_t opcode;
  uint8_t operand;
};
AdapterVccCommand Adapter_Vcc_Code_Command(int hwVersion, int adapterType, int code);

// ---- Measurements (10 mV units) ----

struct AdapterVoltagePair {
  int second;  // second voltage
  int target;  // target voltage
};

// Older adapters without the auxiliary channel: the 12 answer bytes of six
// pairs of sample commands (code, code | 1).
AdapterVoltagePair Adapter_Decode_Samples(const uint8_t answers[12]);
// Sum of the middle four of six samples.
int Adapter_Middle_Four_Sum(const int samples[6]);
// Adapter type 6 reads the target voltage low; this corrects it.
int Adapter_Type6_Correct(int target);
// One round of the auxiliary channel: two 10-bit values, converted.
AdapterVoltagePair Adapter_Decode_Aux_Round(int valueA, int valueB);

// The measurement block of a newer adapter.
struct AdapterMeasurementBlock {
  double voltage[2];  // V
  double channel[5];  // scaled by 0.001
  double fixed[5];    // 16.16 values; the first is the target current in mA
  double small;       // 8.8 value (its magnitude)
};
// Decodes the 36 payload bytes (reply bytes 1..36); result the larger of the
// two voltages in mV.
int Adapter_Decode_Measurement_Block(const uint8_t payload[36], AdapterMeasurementBlock* block);

// ---- Interface clock ----

struct AdapterClockSetting {
  int baseMHz;
  int divider;
  int kHz;  // achieved frequency
};
AdapterClockSetting Adapter_Clock_Search(int kHz);

// ---- Identity ----

// Hardware version of a hardware-probe answer; 0 when unknown.
int Adapter_Hw_Version_Of_Probe(uint16_t answer);
// Adapter type of a masked model-probe value; 0 when unknown.
int Adapter_Type_Of_Model(bool newer, uint32_t value);

// Serial numbers from information bytes.
int32_t Adapter_Serial_From_Info(const uint8_t info[128]);
int32_t Adapter_Serial_From_Info_Type0(const uint8_t info[128]);

// The identity block kept at 0xCC0 of an older adapter's memory.
struct AdapterInfoBlock {
  uint8_t bytes[32];
};
uint16_t Adapter_Info_Block_Sum(const uint8_t bytes[32]);
AdapterInfoBlock Adapter_Make_Info_Block(int32_t serial, int adapterType, int modelByte);
// 1 when the block's sum holds.
int Adapter_Info_Block_Valid(const AdapterInfoBlock& block);
int32_t Adapter_Info_Block_Serial(const AdapterInfoBlock& block);

// The adapter model name of a type ("-----" for types without one).
const char* Adapter_Model_Name(int adapterType);
