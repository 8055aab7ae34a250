// Adapter control: the target supply and its level, the measurements of
// the target voltage and current, the older adapters' auxiliary measurement
// channel, the interface clock, and the throttled supply-display refresh
// that the engine gives a turn during long operations.
//
// Level and code setters append to the current packet; Adapter_Set_Vcc and
// the measurements send. Measurements return 1 when the adapter answered
// and 0 when it did not; a reply that never came is never read as 0 V.
#pragma once

#include <cstdint>

#include "engine/adapter/adapter_codes.h"

// The supply level last set, in mV (0 = off).
extern int32_t g_vccMillivolts;
// Display values: target and second voltage in 10 mV units; the target
// current in mA (newer adapters).
extern int32_t g_targetVoltage10mV;
extern int32_t g_secondVoltage10mV;
extern double g_targetCurrentMa;
// The newer adapters' last measurement block.
extern AdapterMeasurementBlock g_measurementBlock;

// Supply.
void Adapter_Set_Vcc_Level(int32_t millivolts);
void Adapter_Set_Vcc_Code(int32_t code);
void Adapter_Set_Vcc();
// The supply-selection change handler. `supplyOn`: the application has the
// target supply switched on. Result: the supply state to record (1 when
// the adapter's supply was switched on here, else `supplyOn`).
int32_t Adapter_Vcc_Changed(int32_t supplyOn);

// Measurements.
int32_t Adapter_Measure_Vcc();
int32_t Adapter_Measure_Target(int32_t code, int32_t* second, int32_t* target);
// Result: the larger of the two voltages in mV, or -1 without a reply.
int32_t Adapter_Read_Measurements();

// The older adapters' auxiliary measurement channel.
void Adapter_Aux_Reset();
int32_t Adapter_Aux_Sync();
void Adapter_Aux_Send4(uint8_t a, uint8_t b, uint8_t c, uint8_t d);
int32_t Adapter_Aux_Measure(int32_t* second, int32_t* target);

// Interface clock; result the achieved frequency in kHz.
int32_t Adapter_Set_Clock(int32_t kHz);

// Supply-display refresh. The application installs the refresh of its
// voltage display; Tgt_Refresh_Throttled runs it on a newer adapter when
// more than 400 ms passed since the last run. The refresh talks to the
// adapter, so it runs only at a packet boundary: at once when no commands
// are queued, else when the link has sent what is queued.
using VccRefreshHook = void (*)();
VccRefreshHook Adapter_Set_Vcc_Refresh_Hook(VccRefreshHook hook);
void Tgt_Refresh_Throttled();
// Restarts the 400 ms (a connect does this).
void Tgt_Refresh_Reset();
// The link calls this whenever what was queued has gone out: a refresh that
// had to wait runs here.
void Tgt_Refresh_At_Boundary();
