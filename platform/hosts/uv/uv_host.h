/* The second IDE host as its 8051 debugger plug-in (CCyqdUv2) sees it: the
 * records the host and the plug-in exchange, the host's callback and its
 * window. Declared from what the plug-in relies on, nothing more; the
 * fields of every record keep the host's order. The host of the original
 * was a 32-bit program: where its records put a pointer at a fixed byte
 * offset, these records keep the field and its order but not the offset.
 * Only the register record keeps its byte layout. */
#ifndef PLATFORM_HOSTS_UV_UV_HOST_H
#define PLATFORM_HOSTS_UV_UV_HOST_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- addresses --------------------------------------------------------- */

/* A host address: the high byte selects the space, the rest the offset. A
 * code address is 0xFF000000 | the linear flash address (bank × 0x8000 +
 * offset into the 32 KB bank window, as the flash holds it). */
enum UvSpace {
  UV_SPACE_XDATA = 0x01,
  UV_SPACE_XDATA_FE = 0xFE, /* XDATA as well, always cached */
  UV_SPACE_DATA = 0xF0,     /* direct space: 0x80 and up are the SFRs */
  UV_SPACE_IDATA = 0xF3,
  UV_SPACE_CODE = 0xFF
};
#define UV_ADDRESS(space, offset) (((uint32_t)(space) << 24) | ((uint32_t)(offset)&0xFFFFFF))
#define UV_SPACE_OF(address) ((uint32_t)(address) >> 24)

/* The address cell of AG_MemAcc, AG_GoStep, AG_BreakFunc and AG_BpInfo:
 * the address, and the cell after it that receives a failing address. */
typedef struct UvAddressCell {
  uint32_t address;
  uint32_t failed;
} UvAddressCell;

/* ---- breakpoints ----------------------------------------------------------- */

/* Breakpoint flags (third word): the kind in the low four bits. */
#define UV_BP_KIND_MASK 0x0F
#define UV_BP_EXECUTION 0
#define UV_BP_CONDITIONAL 1 /* kinds 1 and 2 need the CPU stepped */
#define UV_BP_ACCESS 2      /* refused by AG_BreakFunc code 5 */
#define UV_BP_ENABLED 0x10

/* One breakpoint of the host's list; the plug-in writes only the pass
 * counter. */
typedef struct UvBreakpoint {
  struct UvBreakpoint* next;
  uint32_t hostWord; /* the host's own, never read by the plug-in */
  uint32_t flags;
  uint32_t address; /* a code address */
  int32_t passCount;
  const char* command; /* a host command run at the hit, or NULL */
} UvBreakpoint;

/* ---- records handed over ----------------------------------------------------- */

#define UV_OPTION_TEXT_SIZE 256

/* The host record of EnumUv351 and DllUv3Cap: the plug-in keeps its
 * settings in the option text. */
typedef struct UvHostRecord {
  uint32_t hostWords[4]; /* the host's own */
  char optionText[UV_OPTION_TEXT_SIZE];
} UvHostRecord;

/* The range of AG_MemAtt: first and last address (same space), and the
 * count of bytes the plug-in set. */
typedef struct UvRange {
  uint32_t start;
  uint32_t end;
  uint32_t count;
} UvRange;

/* Progress (HostCallback 2). */
enum UvProgressOp { UV_PROGRESS_START = 1, UV_PROGRESS_END = 2, UV_PROGRESS_SET = 3 };
typedef struct UvProgress {
  int32_t operation;
  int32_t zero1;
  int32_t zero2;
  int32_t maximum; /* 100 */
  int32_t position;
  const char* title;
} UvProgress;

/* One segment of a download (HostCallback 15); a length of 0 ends the list. */
typedef struct UvDownloadSegment {
  uint32_t address; /* a code address */
  uint32_t length;
  const uint8_t* data;
  uint32_t total; /* bytes of the whole download */
} UvDownloadSegment;

/* The register record (AG_AllReg), 56 bytes in the host's layout. */
typedef struct UvRegisters {
  uint8_t r[8]; /* R0..R7 of the bank PSW selects */
  uint8_t unused8[8];
  uint32_t pc; /* a code address */
  uint8_t sp;
  uint8_t psw;
  uint8_t b;
  uint8_t acc;
  uint8_t dpl0;
  uint8_t dph0;
  uint8_t dps;
  uint8_t dpl1;
  uint8_t dph1;
  uint8_t pcon;
  uint8_t ircon;
  uint8_t ircon2;
  uint8_t tcon;
  uint8_t s0con;
  uint8_t s1con;
  uint8_t ien0;
  uint8_t ien1;
  uint8_t ien2;
  uint8_t ip0;
  uint8_t ip1;
  uint8_t unused40[16];
} UvRegisters;

/* ---- the register view (HostCallback 3) ---------------------------------- */

typedef struct UvViewItem {
  const char* name;
  int32_t number; /* the number the read and write callbacks take */
  int32_t group;  /* index into the groups */
  uint32_t mask;  /* for PSW fields: the bits of the field, else 0 */
} UvViewItem;

/* Read callback numbers below this refresh the whole copy and update the
 * host's PC cell; no text is written then. */
#define UV_VIEW_REFRESH (-0x70000000)
#define UV_VIEW_TEXT_SIZE 32

typedef struct UvRegisterView {
  int32_t groupCount;
  const char* const* groups;
  int32_t itemCount;
  const UvViewItem* items;
  /* Formats item `number` into `text` (UV_VIEW_TEXT_SIZE bytes) and sets
   * `*changed` when its value differs from the one shown last; answers 1,
   * or 0 for an unknown number. */
  int (*read)(int32_t number, char* text, int32_t* changed);
  /* Writes item `number` on the target; answers 1 on success. */
  int (*write)(int32_t number, uint32_t value);
} UvRegisterView;

/* ---- the dialog table (AG_Init 0x0307) ------------------------------------ */

typedef struct UvDialogRecord {
  void* window;                     /* the open dialog, or NULL */
  int32_t left, top, right, bottom; /* the last place; left -1: never placed */
} UvDialogRecord;

typedef struct UvDialogRow {
  int32_t kind; /* 1 a menu item; -1 ends the table */
  const char* menuText;
  int (*action)(struct UvDialogRow* row);
  void (*update)(struct UvDialogRow* row);
  void (*close)(struct UvDialogRow* row);
  UvDialogRecord* record;
} UvDialogRow;

#define UV_DIALOG_END (-1)

/* The plug-in's periodic update (AG_Init 0x0308). */
typedef void (*UvUpdateFunction)(void);

/* ---- the host's callback and window ---------------------------------------- */

enum UvHostCallbackCode {
  UV_CB_PROGRESS = 2,      /* data: UvProgress* */
  UV_CB_REGISTER_VIEW = 3, /* data: const UvRegisterView* */
  UV_CB_COMMAND = 4,       /* data: a command text, e.g. "U $\n" */
  UV_CB_NEXT_SEGMENT = 15  /* data: the previous segment or NULL; answers the next */
};
typedef void* (*UvHostCallback)(int32_t code, void* data);

/* Values of the notification message. */
enum UvNotification {
  UV_NOTE_SERIAL = 3,       /* sent: data points to three uint32_t */
  UV_NOTE_CLOSED = 5,       /* posted: the plug-in has closed */
  UV_NOTE_FLASH_OUTPUT = 6, /* sent: an output text while downloading */
  UV_NOTE_OUTPUT = 12       /* sent: an output text */
};

/* The host window. `send` returns once the host has handled the message;
 * `post` queues it. */
typedef struct UvHostWindow {
  void* context;
  intptr_t (*send)(void* context, uint32_t message, uintptr_t value, const void* data);
  int (*post)(void* context, uint32_t message, uintptr_t value, const void* data);
} UvHostWindow;

#ifdef __cplusplus
} /* extern "C" */

#include <cstddef>
static_assert(sizeof(UvRegisters) == 56);
static_assert(offsetof(UvRegisters, pc) == 16);
static_assert(offsetof(UvRegisters, sp) == 20);
static_assert(offsetof(UvRegisters, psw) == 21);
static_assert(offsetof(UvRegisters, acc) == 23);
static_assert(offsetof(UvRegisters, dpl0) == 24);
static_assert(offsetof(UvRegisters, dps) == 26);
static_assert(offsetof(UvRegisters, pcon) == 29);
static_assert(offsetof(UvRegisters, tcon) == 32);
static_assert(offsetof(UvRegisters, ien0) == 35);
static_assert(offsetof(UvRegisters, ip1) == 39);
#endif

#endif /* PLATFORM_HOSTS_UV_UV_HOST_H */
