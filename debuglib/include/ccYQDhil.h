/* ccYQDhil: the debug hardware-interface library. One YQD adapter and one
 * CC-series target with an 8051 core over the 2-wire debug interface: open
 * and close, target supply, identification, halt, run, step, hardware
 * breakpoints, memory by zone, mass erase and flash programming.
 *
 * Every function returns int; 1 is success and 0 failure unless the
 * function says otherwise. Buffers belong to the caller. The library takes
 * no lock: call it from one thread at a time. */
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

int F_CPU_debug_init(void);
int F_CPU_debug_instr(int length, char* acc, int b1, int b2, int b3);
int F_DLLTypeVer(void);
int F_GetChipID(char* id, char* rev);
int F_GetPC(int* pc);
int F_HaltCPU(void);
int F_InitYQD(const char* serial);
int F_Rd_MCU_Config(char* cfg);
int F_Rd_MCU_Status(char* status);
int F_ResumeCPU(void);
int F_SetHwBreakpoint(const HwBreakpointSlot* table);
int F_SetPC(int pc);
int F_SingleStep(void);
int F_StepReplace(int length, int b1, int b2, int b3);
int F_Wr_MCU_Config(int cfg);
int F_closeYQD(void);
int F_close_target(void);
int F_device_info(int index, int field);
int F_erase_mass_memory(void);
int F_get_Vcc(int* millivolts);
int F_get_target_device(TargetDeviceInfo* info);
int F_read_direct_bytes(int addr, char* buf, int n);
int F_read_flash_memory(int addr, char* buf, int n);
int F_read_idirect_bytes(int addr, char* buf, int n);
int F_read_xdata_memory(int addr, char* buf, int n);
int F_set_Vcc(int millivolts);
int F_set_yqd_cfg(const int* cfg);
int F_write_direct_bytes(int addr, const char* buf, int n);
int F_write_flash_memory(int addr, const char* buf, int n);
int F_write_idirect_bytes(int addr, const char* buf, int n);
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
