/* ccYQDhil: the debug hardware-interface library. One YQD adapter and one
 * CC-series target with an 8051 core over the 2-wire debug interface: open
 * and close, target supply, identification, halt, run, step, hardware
 * breakpoints, memory by zone, mass erase and flash programming.
 *
 * Every function returns int; each declaration below says what. Buffers
 * belong to the caller. The library takes no lock: call it from one thread
 * at a time. */
#ifndef CCYQDHIL_H
#define CCYQDHIL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* What F_get_target_device fills in. */
typedef struct TargetDeviceInfo {
  uint8_t status;      /* 0 none, 1 identified; + 0x10 when the chip is the device named */
  uint8_t debugStatus; /* the debug status byte read at identification */
  uint8_t chipId;
  uint8_t revision;
  uint8_t wordSize;    /* flash word size in bytes: 2 or 4 */
  uint8_t breakpoints; /* hardware breakpoints */
  uint8_t pad6[2];
  uint32_t flashStart;
  uint32_t flashEnd;   /* last flash byte */
  uint32_t pageSize;
  uint32_t ramSize;
  char name[15];       /* in: the device the caller selects; out: the device found */
  uint8_t nameEnd;     /* 0 */
  uint8_t zero;        /* 0 */
  uint8_t pad41[3];
} TargetDeviceInfo;

/* One row of the hardware-breakpoint table given to F_SetHwBreakpoint. */
typedef struct HwBreakpointSlot {
  uint8_t enabled; /* nonzero: set */
  uint8_t bank;    /* 0 below 0x8000, else the flash bank */
  uint8_t pad[2];
  uint32_t address; /* the low 16 bits are the code address */
} HwBreakpointSlot;

/* F_set_yqd_cfg's words: only word 0 is read (nonzero: the slow interface). */
typedef int HilConfig[1];

/* The results the debugger drivers report on top of this library. */
typedef enum HilResultCode {
  HIL_OK = 1,
  HIL_LIBRARY_NOT_LOADED = 4,
  HIL_FUNCTION_MISSING = 5,
  HIL_NO_ADAPTER = 6,
  HIL_ADAPTER_NOT_OPENED = 7,
  HIL_SUPPLY_LOW = 8,
  HIL_TARGET_NOT_DETECTED = 9,
  HIL_UNKNOWN_DEVICE = 10,
  HIL_DEVICE_DIFFERS = 11,
  HIL_BREAKPOINTS_USED = 12
} HilResultCode;

/* F_write_flash_memory's result for a range past the flash end. */
#define HIL_RANGE_PAST_FLASH 16
/* F_InitYQD's result when adapters were found but not the one asked for. */
#define HIL_SERIAL_NOT_FOUND 2

/* F_device_info's fields: 0..19 are the name's characters. */
typedef enum DeviceInfoField {
  DEVINFO_NAME_FIRST = 0,
  DEVINFO_NAME_LAST = 19,
  DEVINFO_FLASH_START = 20,
  DEVINFO_FLASH_END = 21,
  DEVINFO_PAGE_SIZE = 22,
  DEVINFO_CHIP_ID = 23,
  DEVINFO_BREAKPOINTS = 24,
  DEVINFO_RAM_SIZE = 25
} DeviceInfoField;

#define HIL_DLL_TYPE_VERSION 0x10100

/* Results: 1 is success. Unless a comment says otherwise, 0 is failure:
 * no adapter took the transfer or no valid reply came. A null pointer
 * argument answers 0 and sends nothing. On failure the reading functions
 * write 0 into their outputs. */

/* Debug-mode entry: resets the chip into debug mode and applies the
 * selected device's memory map. 1; 0 when no adapter took it. */
int F_CPU_debug_init(void);
/* Runs one instruction of `length` 1..3 bytes b1..b3 in debug mode; *acc
 * receives the accumulator after it. 1; 0 for another length or without a
 * reply (*acc = 0). */
int F_CPU_debug_instr(int length, char* acc, int b1, int b2, int b3);
/* Type and version: HIL_DLL_TYPE_VERSION (0x10100). No adapter traffic. */
int F_DLLTypeVer(void);
/* The chip ID and revision. 1; 0 without a reply (both 0). */
int F_GetChipID(char* id, char* rev);
/* The program counter. 1; 0 without a reply (*pc = 0). */
int F_GetPC(int* pc);
/* Halts the CPU. 1; 0 when no adapter took it. */
int F_HaltCPU(void);
/* Opens the adapter whose serial number `serial` gives in decimal (8 or
 * more characters), or the first adapter for a shorter text such as "*".
 * 1 opened; HIL_SERIAL_NOT_FOUND (2) when adapters were found but not that
 * one; 0 when no adapter was found or it could not be opened. */
int F_InitYQD(const char* serial);
/* The debug configuration byte. 1; 0 without a reply (*cfg = 0). */
int F_Rd_MCU_Config(char* cfg);
/* The debug status byte (0x20: CPU halted). 1; 0 without a reply
 * (*status = 0). */
int F_Rd_MCU_Status(char* status);
/* Lets the CPU run: one step, then resume. 1; 0 when no adapter took it. */
int F_ResumeCPU(void);
/* Writes every hardware breakpoint of the device from `table` (as many
 * rows as the device has breakpoints). 1; 0 when no adapter took it. */
int F_SetHwBreakpoint(const HwBreakpointSlot* table);
/* Sets the program counter. 1; 0 when no adapter took it. */
int F_SetPC(int pc);
/* Runs one instruction. 1; 0 when no adapter took it. */
int F_SingleStep(void);
/* Steps one instruction that replaces the next `length` 1..3 bytes of code
 * with b1..b3. 1; 0 for another length or when no adapter took it. */
int F_StepReplace(int length, int b1, int b2, int b3);
/* Writes the debug configuration byte (the low byte of cfg). 1; 0 when no
 * adapter took it. */
int F_Wr_MCU_Config(int cfg);
/* Releases the target lines and switches the target supply off; the
 * adapter stays open for the next F_InitYQD. 1; 0 when no adapter took
 * it. */
int F_closeYQD(void);
/* Releases the target lines and switches the supply off. 1; 0 when no
 * adapter took it. */
int F_close_target(void);
/* A field (DeviceInfoField) of the device table's record `index`, or of the
 * selected record for a negative index (record 0 until a device is named).
 * The field's value; -1 for an index past the table or an unknown field.
 * No adapter traffic. */
int F_device_info(int index, int field);
/* Erases the whole flash and enters debug mode again. 1 when the chip
 * reported the end of the erase within 30 polls of 12 ms; 0 when it did
 * not or no adapter answered. */
int F_erase_mass_memory(void);
/* The target supply in mV. 1; 0 when it cannot be measured (*millivolts =
 * 0). */
int F_get_Vcc(int* millivolts);
/* Identifies the target and applies its device record; `info->name` names
 * the device the caller expects ("" for none). 1 identified (status 1, plus
 * 0x10 when the chip is the device named); 0 when no target answers, it is
 * debug-locked or its chip ID is not in the table (status, chipId and
 * revision 0). */
int F_get_target_device(TargetDeviceInfo* info);
/* Reads n bytes of direct (SFR) space at addr; addr + n at most 256.
 * 1; 0 for a bad range or without a reply (buf zeroed). */
int F_read_direct_bytes(int addr, char* buf, int n);
/* Reads n bytes of code space at addr (above 0xFFFF: the banks of the flash).
 * 1; 0 for a bad range or without a valid reply (buf zeroed). */
int F_read_flash_memory(int addr, char* buf, int n);
/* Reads n bytes of IDATA at addr; addr + n at most 256. 1; 0 for a bad
 * range or without a reply (buf zeroed). */
int F_read_idirect_bytes(int addr, char* buf, int n);
/* Reads n bytes of XDATA at addr; addr + n at most 0x10000. 1; 0 for a bad
 * range or when a bulk read fails (buf zeroed). */
int F_read_xdata_memory(int addr, char* buf, int n);
/* Sets the target supply: 1600..3600 mV for 1000 mV or more, off below.
 * 1; 0 when no adapter took it. */
int F_set_Vcc(int millivolts);
/* The firmware mode that the next F_InitYQD loads: the slow interface when
 * cfg[0] is nonzero. 1; 0 for a null cfg (the mode is kept). */
int F_set_yqd_cfg(const int* cfg);
/* Writes n bytes of direct (SFR) space at addr; addr + n at most 256.
 * 1; 0 for a bad range or when no adapter took it. */
int F_write_direct_bytes(int addr, const char* buf, int n);
/* Programs n bytes of flash at the flash byte address addr (bits 0..17).
 * 1 when sent and the CPU came back halted after the last piece;
 * HIL_RANGE_PAST_FLASH (16) when the range passes the flash end (nothing
 * sent); 0 when a transfer failed. Verify by reading back. */
int F_write_flash_memory(int addr, const char* buf, int n);
/* Writes n bytes of IDATA at addr; addr + n at most 256. 1; 0 for a bad
 * range or when no adapter took it. */
int F_write_idirect_bytes(int addr, const char* buf, int n);
/* Writes n bytes of XDATA at addr; addr + n at most 0x10000. 1; 0 for a
 * bad range or when no adapter took it. */
int F_write_xdata_memory(int addr, const char* buf, int n);

#ifdef __cplusplus
} /* extern "C" */

#include <cstddef>
static_assert(sizeof(TargetDeviceInfo) == 44);
static_assert(offsetof(TargetDeviceInfo, debugStatus) == 1);
static_assert(offsetof(TargetDeviceInfo, chipId) == 2);
static_assert(offsetof(TargetDeviceInfo, revision) == 3);
static_assert(offsetof(TargetDeviceInfo, wordSize) == 4);
static_assert(offsetof(TargetDeviceInfo, breakpoints) == 5);
static_assert(offsetof(TargetDeviceInfo, flashStart) == 8);
static_assert(offsetof(TargetDeviceInfo, flashEnd) == 12);
static_assert(offsetof(TargetDeviceInfo, pageSize) == 16);
static_assert(offsetof(TargetDeviceInfo, ramSize) == 20);
static_assert(offsetof(TargetDeviceInfo, name) == 24);
static_assert(offsetof(TargetDeviceInfo, nameEnd) == 39);
static_assert(offsetof(TargetDeviceInfo, zero) == 40);
static_assert(sizeof(HwBreakpointSlot) == 8);
static_assert(offsetof(HwBreakpointSlot, bank) == 1);
static_assert(offsetof(HwBreakpointSlot, address) == 4);
#endif

#endif /* CCYQDHIL_H */
