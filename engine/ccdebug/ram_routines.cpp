#include "engine/ccdebug/ram_routines.h"

// Source beside the bytes, each line led by its offset in the routine.
// Older chips load these at XDATA 0xF000 and run them at CODE 0xF000; newer
// ones load them at XDATA 0x0000 and run them at CODE 0x8000. Every jump is
// relative, so the place does not matter (the older block-sum routine alone
// names its parameter block at 0xF080).
// SFRs: FWT 0xAB, FADDRL 0xAC, FADDRH 0xAD, FCTL 0xAE, FWDATA 0xAF,
// DPL1 0x84, DPH1 0x85, DPS 0x92, FMAP 0x9F, MEMCTR 0xC7. Newer chips keep
// the flash controller in XDATA: FCTL 0x6270, FADDRL 0x6271, FADDRH 0x6272,
// FWDATA 0x6273. protocol/ccdebug.h names the chips' registers.

const uint8_t kWriteRoutineW2[43] = {
    0xC2, 0xAF,        // 00      CLR   EA
    0xE5, 0xAE,        // 02 busy: MOV  A,FCTL
    0x20, 0xE7, 0xFB,  // 04      JB    ACC.7,busy
    0x78, 0x20,        // 07      MOV   R0,#20h
    0xE6,              // 09      MOV   A,@R0
    0xF5, 0xAD,        // 0A      MOV   FADDRH,A
    0x08,              // 0C      INC   R0
    0xE6,              // 0D      MOV   A,@R0
    0xF5, 0xAC,        // 0E      MOV   FADDRL,A
    0x08,              // 10      INC   R0
    0xE6,              // 11      MOV   A,@R0
    0xF9,              // 12      MOV   R1,A          ; word count
    0x08,              // 13      INC   R0
    0x75, 0xAE, 0x02,  // 14      MOV   FCTL,#02h     ; start writing
    0xE6,              // 17 word: MOV  A,@R0
    0xF5, 0xAF,        // 18      MOV   FWDATA,A
    0x08,              // 1A      INC   R0
    0xE6,              // 1B      MOV   A,@R0
    0xF5, 0xAF,        // 1C      MOV   FWDATA,A
    0x08,              // 1E      INC   R0
    0xE5, 0xAE,        // 1F swb: MOV   A,FCTL
    0x20, 0xE6, 0xFB,  // 21      JB    ACC.6,swb     ; SWBSY
    0xD9, 0xF1,        // 24      DJNZ  R1,word
    0x75, 0xAE, 0x00,  // 26      MOV   FCTL,#00h
    0xA5,              // 29      halt
    0x00,              // 2A
};

const uint8_t kWriteRoutineW4[51] = {
    0xC2, 0xAF,        // 00      CLR   EA
    0xE5, 0xAE,        // 02 busy: MOV  A,FCTL
    0x20, 0xE7, 0xFB,  // 04      JB    ACC.7,busy
    0x78, 0x20,        // 07      MOV   R0,#20h
    0xE6,              // 09      MOV   A,@R0
    0xF5, 0xAD,        // 0A      MOV   FADDRH,A
    0x08,              // 0C      INC   R0
    0xE6,              // 0D      MOV   A,@R0
    0xF5, 0xAC,        // 0E      MOV   FADDRL,A
    0x08,              // 10      INC   R0
    0xE6,              // 11      MOV   A,@R0
    0xF9,              // 12      MOV   R1,A          ; word count
    0x08,              // 13      INC   R0
    0x75, 0xAE, 0x02,  // 14      MOV   FCTL,#02h     ; start writing
    0xE6,              // 17 word: MOV  A,@R0
    0xF5, 0xAF,        // 18      MOV   FWDATA,A
    0x08,              // 1A      INC   R0
    0xE6,              // 1B      MOV   A,@R0
    0xF5, 0xAF,        // 1C      MOV   FWDATA,A
    0x08,              // 1E      INC   R0
    0xE6,              // 1F      MOV   A,@R0
    0xF5, 0xAF,        // 20      MOV   FWDATA,A
    0x08,              // 22      INC   R0
    0xE6,              // 23      MOV   A,@R0
    0xF5, 0xAF,        // 24      MOV   FWDATA,A
    0x08,              // 26      INC   R0
    0xE5, 0xAE,        // 27 swb: MOV   A,FCTL
    0x20, 0xE6, 0xFB,  // 29      JB    ACC.6,swb     ; SWBSY
    0xD9, 0xE9,        // 2C      DJNZ  R1,word
    0x75, 0xAE, 0x00,  // 2E      MOV   FCTL,#00h
    0xA5,              // 31      halt
    0x00,              // 32
};

const uint8_t kWriteRoutineNewer[93] = {
    0xC2, 0xAF,        // 00      CLR   EA
    0x75, 0x92, 0x00,  // 02      MOV   DPS,#00h
    0x90, 0x62, 0x70,  // 05      MOV   DPTR,#FCTL
    0xE0,              // 08 busy: MOVX A,@DPTR
    0x20, 0xE7, 0xFC,  // 09      JB    ACC.7,busy
    0x90, 0x00, 0x80,  // 0C      MOV   DPTR,#0080h
    0xE0,              // 0F      MOVX  A,@DPTR
    0x90, 0x62, 0x72,  // 10      MOV   DPTR,#FADDRH
    0xF0,              // 13      MOVX  @DPTR,A
    0x90, 0x00, 0x81,  // 14      MOV   DPTR,#0081h
    0xE0,              // 17      MOVX  A,@DPTR
    0x90, 0x62, 0x71,  // 18      MOV   DPTR,#FADDRL
    0xF0,              // 1B      MOVX  @DPTR,A
    0x90, 0x00, 0x82,  // 1C      MOV   DPTR,#0082h
    0xE0,              // 1F      MOVX  A,@DPTR
    0xF9,              // 20      MOV   R1,A          ; word count
    0x90, 0x62, 0x70,  // 21      MOV   DPTR,#FCTL
    0x74, 0x02,        // 24      MOV   A,#02h
    0xF0,              // 26      MOVX  @DPTR,A       ; start writing
    0x90, 0x00, 0x83,  // 27      MOV   DPTR,#0083h
    0x75, 0x92, 0x00,  // 2A word: MOV  DPS,#00h      ; DPTR0: the data
    0xE0,              // 2D      MOVX  A,@DPTR
    0xF5, 0x20,        // 2E      MOV   20h,A
    0xA3,              // 30      INC   DPTR
    0xE0,              // 31      MOVX  A,@DPTR
    0xF5, 0x21,        // 32      MOV   21h,A
    0xA3,              // 34      INC   DPTR
    0xE0,              // 35      MOVX  A,@DPTR
    0xF5, 0x22,        // 36      MOV   22h,A
    0xA3,              // 38      INC   DPTR
    0xE0,              // 39      MOVX  A,@DPTR
    0xF5, 0x23,        // 3A      MOV   23h,A
    0xA3,              // 3C      INC   DPTR
    0x75, 0x92, 0x01,  // 3D      MOV   DPS,#01h      ; DPTR1: the controller
    0x90, 0x62, 0x73,  // 40      MOV   DPTR,#FWDATA
    0xE5, 0x20,        // 43      MOV   A,20h
    0xF0,              // 45      MOVX  @DPTR,A
    0xE5, 0x21,        // 46      MOV   A,21h
    0xF0,              // 48      MOVX  @DPTR,A
    0xE5, 0x22,        // 49      MOV   A,22h
    0xF0,              // 4B      MOVX  @DPTR,A
    0xE5, 0x23,        // 4C      MOV   A,23h
    0xF0,              // 4E      MOVX  @DPTR,A
    0x90, 0x62, 0x70,  // 4F      MOV   DPTR,#FCTL
    0xE0,              // 52 swb: MOVX  A,@DPTR
    0x20, 0xE6, 0xFC,  // 53      JB    ACC.6,swb     ; SWBSY
    0xD9, 0xD2,        // 56      DJNZ  R1,word
    0x74, 0x00,        // 58      MOV   A,#00h
    0xF0,              // 5A      MOVX  @DPTR,A       ; FCTL = 0
    0xA5,              // 5B      halt
    0x00,              // 5C
};

const uint8_t kClockCountRoutine[29] = {
    0xC2, 0xAF,              // 00      CLR   EA
    0x75, 0x92, 0x00,        // 02      MOV   DPS,#00h
    0x90, 0x00, 0x00,        // 05      MOV   DPTR,#0000h
    0x00, 0x00, 0x00, 0x00,  // 08 loop: NOP x 16
    0x00, 0x00, 0x00, 0x00,  //
    0x00, 0x00, 0x00, 0x00,  //
    0x00, 0x00, 0x00, 0x00,  //
    0xA3,                    // 18      INC   DPTR     ; 20 cycles a loop
    0x80, 0xED,              // 19      SJMP  loop
    0xA5,                    // 1B      halt (the debugger halts it first)
    0x00,                    // 1C
};

// Parameter block at XDATA load address + 0x80: [0] bank byte for MEMCTR
// (newer chips: also FMAP), [1] [2] CODE address high and low (into DPTR1),
// [3] words per block, [4] block count.
const uint8_t kBlockSumRoutineOlder[73] = {
    0xC2, 0xAF,        // 00      CLR   EA
    0x75, 0x92, 0x00,  // 02      MOV   DPS,#00h
    0x90, 0xF0, 0x80,  // 05      MOV   DPTR,#F080h   ; parameter block
    0xE0,              // 08      MOVX  A,@DPTR
    0xF5, 0xC7,        // 09      MOV   MEMCTR,A
    0xA3,              // 0B      INC   DPTR
    0xE0,              // 0C      MOVX  A,@DPTR
    0xF5, 0x85,        // 0D      MOV   DPH1,A
    0xA3,              // 0F      INC   DPTR
    0xE0,              // 10      MOVX  A,@DPTR
    0xF5, 0x84,        // 11      MOV   DPL1,A
    0xA3,              // 13      INC   DPTR
    0xE0,              // 14      MOVX  A,@DPTR
    0xFE,              // 15      MOV   R6,A          ; words per block
    0xA3,              // 16      INC   DPTR
    0xE0,              // 17      MOVX  A,@DPTR
    0xFF,              // 18      MOV   R7,A          ; block count
    0x78, 0x20,        // 19      MOV   R0,#20h       ; where the sums go
    0x75, 0x92, 0x01,  // 1B      MOV   DPS,#01h
    0xE4,              // 1E block: CLR  A
    0xF9,              // 1F      MOV   R1,A          ; sum = 0 (R3:R2:R1)
    0xFA,              // 20      MOV   R2,A
    0xFB,              // 21      MOV   R3,A
    0x75, 0x92, 0x01,  // 22      MOV   DPS,#01h
    0xEE,              // 25      MOV   A,R6
    0xFC,              // 26      MOV   R4,A
    0xE4,              // 27 word: CLR  A
    0x93,              // 28      MOVC  A,@A+DPTR     ; low byte
    0x29,              // 29      ADD   A,R1
    0xF9,              // 2A      MOV   R1,A
    0xE4,              // 2B      CLR   A
    0x3A,              // 2C      ADDC  A,R2
    0xFA,              // 2D      MOV   R2,A
    0xE4,              // 2E      CLR   A
    0x3B,              // 2F      ADDC  A,R3
    0xFB,              // 30      MOV   R3,A
    0xA3,              // 31      INC   DPTR
    0xE4,              // 32      CLR   A
    0x93,              // 33      MOVC  A,@A+DPTR     ; high byte
    0x2A,              // 34      ADD   A,R2
    0xFA,              // 35      MOV   R2,A
    0xE4,              // 36      CLR   A
    0x3B,              // 37      ADDC  A,R3
    0xFB,              // 38      MOV   R3,A
    0xA3,              // 39      INC   DPTR
    0xDC, 0xEB,        // 3A      DJNZ  R4,word
    0xE9,              // 3C      MOV   A,R1
    0xF6,              // 3D      MOV   @R0,A         ; sum low byte first
    0x08,              // 3E      INC   R0
    0xEA,              // 3F      MOV   A,R2
    0xF6,              // 40      MOV   @R0,A
    0x08,              // 41      INC   R0
    0xEB,              // 42      MOV   A,R3
    0xF6,              // 43      MOV   @R0,A
    0x08,              // 44      INC   R0
    0xDF, 0xD7,        // 45      DJNZ  R7,block
    0xA5,              // 47      halt
    0x00,              // 48
};

const uint8_t kBlockSumRoutineNewer[75] = {
    0xC2, 0xAF,        // 00      CLR   EA
    0x75, 0x92, 0x00,  // 02      MOV   DPS,#00h
    0x90, 0x00, 0x80,  // 05      MOV   DPTR,#0080h   ; parameter block
    0xE0,              // 08      MOVX  A,@DPTR
    0xF5, 0xC7,        // 09      MOV   MEMCTR,A
    0xF5, 0x9F,        // 0B      MOV   FMAP,A
    0xA3,              // 0D      INC   DPTR
    0xE0,              // 0E      MOVX  A,@DPTR
    0xF5, 0x85,        // 0F      MOV   DPH1,A
    0xA3,              // 11      INC   DPTR
    0xE0,              // 12      MOVX  A,@DPTR
    0xF5, 0x84,        // 13      MOV   DPL1,A
    0xA3,              // 15      INC   DPTR
    0xE0,              // 16      MOVX  A,@DPTR
    0xFE,              // 17      MOV   R6,A          ; words per block
    0xA3,              // 18      INC   DPTR
    0xE0,              // 19      MOVX  A,@DPTR
    0xFF,              // 1A      MOV   R7,A          ; block count
    0x78, 0x20,        // 1B      MOV   R0,#20h       ; where the sums go
    0x75, 0x92, 0x01,  // 1D      MOV   DPS,#01h
    0xE4,              // 20 block: CLR  A
    0xF9,              // 21      MOV   R1,A          ; sum = 0 (R3:R2:R1)
    0xFA,              // 22      MOV   R2,A
    0xFB,              // 23      MOV   R3,A
    0x75, 0x92, 0x01,  // 24      MOV   DPS,#01h
    0xEE,              // 27      MOV   A,R6
    0xFC,              // 28      MOV   R4,A
    0xE4,              // 29 word: CLR  A
    0x93,              // 2A      MOVC  A,@A+DPTR     ; low byte
    0x29,              // 2B      ADD   A,R1
    0xF9,              // 2C      MOV   R1,A
    0xE4,              // 2D      CLR   A
    0x3A,              // 2E      ADDC  A,R2
    0xFA,              // 2F      MOV   R2,A
    0xE4,              // 30      CLR   A
    0x3B,              // 31      ADDC  A,R3
    0xFB,              // 32      MOV   R3,A
    0xA3,              // 33      INC   DPTR
    0xE4,              // 34      CLR   A
    0x93,              // 35      MOVC  A,@A+DPTR     ; high byte
    0x2A,              // 36      ADD   A,R2
    0xFA,              // 37      MOV   R2,A
    0xE4,              // 38      CLR   A
    0x3B,              // 39      ADDC  A,R3
    0xFB,              // 3A      MOV   R3,A
    0xA3,              // 3B      INC   DPTR
    0xDC, 0xEB,        // 3C      DJNZ  R4,word
    0xE9,              // 3E      MOV   A,R1
    0xF6,              // 3F      MOV   @R0,A         ; sum low byte first
    0x08,              // 40      INC   R0
    0xEA,              // 41      MOV   A,R2
    0xF6,              // 42      MOV   @R0,A
    0x08,              // 43      INC   R0
    0xEB,              // 44      MOV   A,R3
    0xF6,              // 45      MOV   @R0,A
    0x08,              // 46      INC   R0
    0xDF, 0xD7,        // 47      DJNZ  R7,block
    0xA5,              // 49      halt
    0x00,              // 4A
};
