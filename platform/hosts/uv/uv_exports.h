/* The entries of the 8051 debugger plug-in that the second IDE host calls,
 * with their codes. The plug-in defines them; the host looks them up by
 * name (the UvFn_ types are their pointer types). */
#ifndef PLATFORM_HOSTS_UV_UV_EXPORTS_H
#define PLATFORM_HOSTS_UV_UV_EXPORTS_H

#include <stdint.h>

#include "platform/hosts/uv/uv_host.h"

#ifdef __cplusplus
extern "C" {
#endif

/* AG_Init codes: the high byte is the group, the low byte the item. */
enum UvInitCode {
  UV_INIT_CONNECT = 0x0100,
  UV_INIT_FEATURE = 0x0200,         /* items 1..7 answer a feature bit */
  UV_INIT_DIALOG_TABLE = 0x0307,    /* data: UvDialogRow** receives the table */
  UV_INIT_UPDATE_FUNCTION = 0x0308, /* data: UvUpdateFunction* receives it */
  UV_INIT_MODELESS_CELL = 0x0309,   /* data: void** the host keeps the window in */
  UV_INIT_HOST_WINDOW = 0x030A,     /* data: UvHostWindow* */
  UV_INIT_INSTANCE = 0x030B,        /* data: the host's handle of the plug-in */
  UV_INIT_BREAKPOINTS = 0x030E,     /* data: UvBreakpoint** the list's head cell */
  UV_INIT_PC_CELL = 0x030F,         /* data: uint32_t* */
  UV_INIT_MESSAGE = 0x0311,         /* data: const uint32_t* the message number */
  UV_INIT_CALLBACK = 0x0312,        /* data: const UvHostCallback* */
  UV_INIT_FLASH_ERASE = 0x0313,
  UV_INIT_FLASH_PROGRAM = 0x0314, /* program and verify */
  UV_INIT_CLOSE = 0x040C,
  UV_INIT_RESET = 0x040D
};
#define UV_INIT_GROUP(code) (((code) >> 8) & 0xFF)

/* AG_MemAcc codes; results. */
enum UvMemCode { UV_MEM_READ = 1, UV_MEM_WRITE = 2, UV_MEM_WRITE_CODE = 3, UV_MEM_READ_CODE = 4 };
enum UvMemResult {
  UV_MEM_OK = 0,
  UV_MEM_BUSY = 1, /* running or closed: nothing accessed */
  UV_MEM_READ_FAILED = 2,
  UV_MEM_UNKNOWN_CODE = 3,
  UV_MEM_WRITE_FAILED = 5
};

/* AG_MemAtt codes. */
enum UvMemAttCode { UV_ATT_SET = 1, UV_ATT_WORD = 2 };
/* Attribute word bits. */
#define UV_ATT_HOST_BITS 0x2007
#define UV_ATT_BREAKPOINT 0x0008
#define UV_ATT_REPORTED 0x0010
#define UV_ATT_BP_DISABLED 0x0040
#define UV_ATT_VALID 0x8000

/* AG_AllReg and AG_RegAcc codes; register numbers of AG_RegAcc. */
enum UvRegCode { UV_REG_READ = 1, UV_REG_WRITE = 2 };
enum UvRegNumber { UV_REG_R0 = 0, UV_REG_A = 20, UV_REG_DPTR = 24, UV_REG_PC = 1280 };

/* AG_GoStep codes. */
enum UvGoCode { UV_GO_STOP = 1, UV_GO_STEP = 2, UV_GO_TILL = 3, UV_GO = 4 };

/* AG_BreakFunc codes. */
enum UvBreakCode { UV_BREAK_SET = 1, UV_BREAK_CLEAR = 2, UV_BREAK_CHANGE = 4, UV_BREAK_ACCEPT = 5 };

/* AG_BpInfo codes; the answer for an address without an attribute word. */
enum UvBpInfoCode {
  UV_BPINFO_QUERY = 1,
  UV_BPINFO_DISABLE_ALL = 5,
  UV_BPINFO_CLEAR_ALL = 6,
  UV_BPINFO_QUERY2 = 7,
  UV_BPINFO_ENABLE = 8,
  UV_BPINFO_DISABLE = 9,
  UV_BPINFO_CLEAR = 10,
  UV_BPINFO_SET = 11
};
#define UV_BPINFO_NONE 0x80000000u

/* AG_HistFunc codes. */
enum UvHistCode { UV_HIST_MOVE = 0, UV_HIST_ENTRY = 1, UV_HIST_FILL = 3 };

/* AG_Serial code. */
#define UV_SERIAL_SEND 1

/* EnumUv351 type; DllUv3Cap types. */
#define UV_ENUM_TYPE 2
#define UV_CPU_8051 8051
enum UvCapType { UV_CAP_SETUP = 1, UV_CAP_CPU = 2, UV_CAP_PRESENT = 100, UV_CAP_FLASH_SETUP = 110 };

int AG_Init(uint32_t code, void* data);
int AG_MemAcc(int32_t code, uint8_t* buffer, UvAddressCell* address, uint32_t count);
int AG_RegAcc(int32_t code, uint32_t number, uint32_t* value);
int AG_AllReg(int32_t code, UvRegisters* registers);
/* Code 1: NULL; code 2: the attribute word of range->start, or NULL. */
uint16_t* AG_MemAtt(int32_t code, uint32_t attribute, UvRange* range);
uint32_t AG_BpInfo(int32_t code, UvAddressCell* address);
UvBreakpoint* AG_BreakFunc(int32_t code, UvAddressCell* address, UvBreakpoint* record);
int AG_GoStep(int32_t code, uint32_t count, UvAddressCell* address);
int AG_Serial(int32_t code, uint32_t a, uint32_t b, uint32_t c);
uint32_t AG_HistFunc(int32_t code, int32_t index, int32_t direction);
int EnumUv351(UvHostRecord* record, int32_t type);
int DllUv3Cap(int32_t type, UvHostRecord* record);

typedef int (*UvFn_AG_Init)(uint32_t, void*);
typedef int (*UvFn_AG_MemAcc)(int32_t, uint8_t*, UvAddressCell*, uint32_t);
typedef int (*UvFn_AG_RegAcc)(int32_t, uint32_t, uint32_t*);
typedef int (*UvFn_AG_AllReg)(int32_t, UvRegisters*);
typedef uint16_t* (*UvFn_AG_MemAtt)(int32_t, uint32_t, UvRange*);
typedef uint32_t (*UvFn_AG_BpInfo)(int32_t, UvAddressCell*);
typedef UvBreakpoint* (*UvFn_AG_BreakFunc)(int32_t, UvAddressCell*, UvBreakpoint*);
typedef int (*UvFn_AG_GoStep)(int32_t, uint32_t, UvAddressCell*);
typedef int (*UvFn_AG_Serial)(int32_t, uint32_t, uint32_t, uint32_t);
typedef uint32_t (*UvFn_AG_HistFunc)(int32_t, int32_t, int32_t);
typedef int (*UvFn_EnumUv351)(UvHostRecord*, int32_t);
typedef int (*UvFn_DllUv3Cap)(int32_t, UvHostRecord*);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* PLATFORM_HOSTS_UV_UV_EXPORTS_H */
