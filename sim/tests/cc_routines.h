// The RAM routines that the programmer loads into a CC chip to write and
// sum flash and to measure the clock, as bytes with their disassembly.
// Each begins by clearing EA and ends with the 0xA5 trap that halts the
// CPU and hands it back to the debugger.
#pragma once

#include <cstdint>
#include <vector>

namespace sim::cc::testing {

// Write routine, W = 2 (loaded at XDATA F000, run at CODE F000).
inline const std::vector<uint8_t> kWriteW2 = {
    0xC2, 0xAF,        // F000  CLR EA
    0xE5, 0xAE,        // F002  MOV A,FCTL
    0x20, 0xE7, 0xFB,  // F004  JB ACC.7,F002h
    0x78, 0x20,        // F007  MOV R0,#20h
    0xE6,              // F009  MOV A,@R0
    0xF5, 0xAD,        // F00A  MOV FADDRH,A
    0x08,              // F00C  INC R0
    0xE6,              // F00D  MOV A,@R0
    0xF5, 0xAC,        // F00E  MOV FADDRL,A
    0x08,              // F010  INC R0
    0xE6,              // F011  MOV A,@R0
    0xF9,              // F012  MOV R1,A
    0x08,              // F013  INC R0
    0x75, 0xAE, 0x02,  // F014  MOV FCTL,#02h
    0xE6,              // F017  MOV A,@R0
    0xF5, 0xAF,        // F018  MOV FWDATA,A
    0x08,              // F01A  INC R0
    0xE6,              // F01B  MOV A,@R0
    0xF5, 0xAF,        // F01C  MOV FWDATA,A
    0x08,              // F01E  INC R0
    0xE5, 0xAE,        // F01F  MOV A,FCTL
    0x20, 0xE6, 0xFB,  // F021  JB ACC.6,F01Fh
    0xD9, 0xF1,        // F024  DJNZ R1,F017h
    0x75, 0xAE, 0x00,  // F026  MOV FCTL,#00h
    0xA5,              // F029  TRAP
    0x00,              // F02A  NOP
};

// Write routine, W = 4, older chips (loaded at XDATA F000, run at CODE F000).
inline const std::vector<uint8_t> kWriteW4 = {
    0xC2, 0xAF,        // F000  CLR EA
    0xE5, 0xAE,        // F002  MOV A,FCTL
    0x20, 0xE7, 0xFB,  // F004  JB ACC.7,F002h
    0x78, 0x20,        // F007  MOV R0,#20h
    0xE6,              // F009  MOV A,@R0
    0xF5, 0xAD,        // F00A  MOV FADDRH,A
    0x08,              // F00C  INC R0
    0xE6,              // F00D  MOV A,@R0
    0xF5, 0xAC,        // F00E  MOV FADDRL,A
    0x08,              // F010  INC R0
    0xE6,              // F011  MOV A,@R0
    0xF9,              // F012  MOV R1,A
    0x08,              // F013  INC R0
    0x75, 0xAE, 0x02,  // F014  MOV FCTL,#02h
    0xE6,              // F017  MOV A,@R0
    0xF5, 0xAF,        // F018  MOV FWDATA,A
    0x08,              // F01A  INC R0
    0xE6,              // F01B  MOV A,@R0
    0xF5, 0xAF,        // F01C  MOV FWDATA,A
    0x08,              // F01E  INC R0
    0xE6,              // F01F  MOV A,@R0
    0xF5, 0xAF,        // F020  MOV FWDATA,A
    0x08,              // F022  INC R0
    0xE6,              // F023  MOV A,@R0
    0xF5, 0xAF,        // F024  MOV FWDATA,A
    0x08,              // F026  INC R0
    0xE5, 0xAE,        // F027  MOV A,FCTL
    0x20, 0xE6, 0xFB,  // F029  JB ACC.6,F027h
    0xD9, 0xE9,        // F02C  DJNZ R1,F017h
    0x75, 0xAE, 0x00,  // F02E  MOV FCTL,#00h
    0xA5,              // F031  TRAP
    0x00,              // F032  NOP
};

// Write routine, newer chips (loaded at XDATA 0000, run at CODE 8000).
inline const std::vector<uint8_t> kWriteNewer = {
    0xC2, 0xAF,        // 8000  CLR EA
    0x75, 0x92, 0x00,  // 8002  MOV DPS,#00h
    0x90, 0x62, 0x70,  // 8005  MOV DPTR,#6270h
    0xE0,              // 8008  MOVX A,@DPTR
    0x20, 0xE7, 0xFC,  // 8009  JB ACC.7,8008h
    0x90, 0x00, 0x80,  // 800C  MOV DPTR,#0080h
    0xE0,              // 800F  MOVX A,@DPTR
    0x90, 0x62, 0x72,  // 8010  MOV DPTR,#6272h
    0xF0,              // 8013  MOVX @DPTR,A
    0x90, 0x00, 0x81,  // 8014  MOV DPTR,#0081h
    0xE0,              // 8017  MOVX A,@DPTR
    0x90, 0x62, 0x71,  // 8018  MOV DPTR,#6271h
    0xF0,              // 801B  MOVX @DPTR,A
    0x90, 0x00, 0x82,  // 801C  MOV DPTR,#0082h
    0xE0,              // 801F  MOVX A,@DPTR
    0xF9,              // 8020  MOV R1,A
    0x90, 0x62, 0x70,  // 8021  MOV DPTR,#6270h
    0x74, 0x02,        // 8024  MOV A,#02h
    0xF0,              // 8026  MOVX @DPTR,A
    0x90, 0x00, 0x83,  // 8027  MOV DPTR,#0083h
    0x75, 0x92, 0x00,  // 802A  MOV DPS,#00h
    0xE0,              // 802D  MOVX A,@DPTR
    0xF5, 0x20,        // 802E  MOV 20h,A
    0xA3,              // 8030  INC DPTR
    0xE0,              // 8031  MOVX A,@DPTR
    0xF5, 0x21,        // 8032  MOV 21h,A
    0xA3,              // 8034  INC DPTR
    0xE0,              // 8035  MOVX A,@DPTR
    0xF5, 0x22,        // 8036  MOV 22h,A
    0xA3,              // 8038  INC DPTR
    0xE0,              // 8039  MOVX A,@DPTR
    0xF5, 0x23,        // 803A  MOV 23h,A
    0xA3,              // 803C  INC DPTR
    0x75, 0x92, 0x01,  // 803D  MOV DPS,#01h
    0x90, 0x62, 0x73,  // 8040  MOV DPTR,#6273h
    0xE5, 0x20,        // 8043  MOV A,20h
    0xF0,              // 8045  MOVX @DPTR,A
    0xE5, 0x21,        // 8046  MOV A,21h
    0xF0,              // 8048  MOVX @DPTR,A
    0xE5, 0x22,        // 8049  MOV A,22h
    0xF0,              // 804B  MOVX @DPTR,A
    0xE5, 0x23,        // 804C  MOV A,23h
    0xF0,              // 804E  MOVX @DPTR,A
    0x90, 0x62, 0x70,  // 804F  MOV DPTR,#6270h
    0xE0,              // 8052  MOVX A,@DPTR
    0x20, 0xE6, 0xFC,  // 8053  JB ACC.6,8052h
    0xD9, 0xD2,        // 8056  DJNZ R1,802Ah
    0x74, 0x00,        // 8058  MOV A,#00h
    0xF0,              // 805A  MOVX @DPTR,A
    0xA5,              // 805B  TRAP
    0x00,              // 805C  NOP
};

// Clock count: DPTR counts loops of 20 machine cycles until halted.
inline const std::vector<uint8_t> kClockCount = {
    0xC2, 0xAF,        // F000  CLR EA
    0x75, 0x92, 0x00,  // F002  MOV DPS,#00h
    0x90, 0x00, 0x00,  // F005  MOV DPTR,#0000h
    0x00,              // F008  NOP
    0x00,              // F009  NOP
    0x00,              // F00A  NOP
    0x00,              // F00B  NOP
    0x00,              // F00C  NOP
    0x00,              // F00D  NOP
    0x00,              // F00E  NOP
    0x00,              // F00F  NOP
    0x00,              // F010  NOP
    0x00,              // F011  NOP
    0x00,              // F012  NOP
    0x00,              // F013  NOP
    0x00,              // F014  NOP
    0x00,              // F015  NOP
    0x00,              // F016  NOP
    0x00,              // F017  NOP
    0xA3,              // F018  INC DPTR
    0x80, 0xED,        // F019  SJMP F008h
    0xA5,              // F01B  TRAP
    0x00,              // F01C  NOP
};

// Block sums, older chips: parameters at XDATA F080, sums at IDATA 20h.
inline const std::vector<uint8_t> kSumsOlder = {
    0xC2, 0xAF,        // F000  CLR EA
    0x75, 0x92, 0x00,  // F002  MOV DPS,#00h
    0x90, 0xF0, 0x80,  // F005  MOV DPTR,#F080h
    0xE0,              // F008  MOVX A,@DPTR
    0xF5, 0xC7,        // F009  MOV MEMCTR,A
    0xA3,              // F00B  INC DPTR
    0xE0,              // F00C  MOVX A,@DPTR
    0xF5, 0x85,        // F00D  MOV DPH1,A
    0xA3,              // F00F  INC DPTR
    0xE0,              // F010  MOVX A,@DPTR
    0xF5, 0x84,        // F011  MOV DPL1,A
    0xA3,              // F013  INC DPTR
    0xE0,              // F014  MOVX A,@DPTR
    0xFE,              // F015  MOV R6,A
    0xA3,              // F016  INC DPTR
    0xE0,              // F017  MOVX A,@DPTR
    0xFF,              // F018  MOV R7,A
    0x78, 0x20,        // F019  MOV R0,#20h
    0x75, 0x92, 0x01,  // F01B  MOV DPS,#01h
    0xE4,              // F01E  CLR A
    0xF9,              // F01F  MOV R1,A
    0xFA,              // F020  MOV R2,A
    0xFB,              // F021  MOV R3,A
    0x75, 0x92, 0x01,  // F022  MOV DPS,#01h
    0xEE,              // F025  MOV A,R6
    0xFC,              // F026  MOV R4,A
    0xE4,              // F027  CLR A
    0x93,              // F028  MOVC A,@A+DPTR
    0x29,              // F029  ADD A,R1
    0xF9,              // F02A  MOV R1,A
    0xE4,              // F02B  CLR A
    0x3A,              // F02C  ADDC A,R2
    0xFA,              // F02D  MOV R2,A
    0xE4,              // F02E  CLR A
    0x3B,              // F02F  ADDC A,R3
    0xFB,              // F030  MOV R3,A
    0xA3,              // F031  INC DPTR
    0xE4,              // F032  CLR A
    0x93,              // F033  MOVC A,@A+DPTR
    0x2A,              // F034  ADD A,R2
    0xFA,              // F035  MOV R2,A
    0xE4,              // F036  CLR A
    0x3B,              // F037  ADDC A,R3
    0xFB,              // F038  MOV R3,A
    0xA3,              // F039  INC DPTR
    0xDC, 0xEB,        // F03A  DJNZ R4,F027h
    0xE9,              // F03C  MOV A,R1
    0xF6,              // F03D  MOV @R0,A
    0x08,              // F03E  INC R0
    0xEA,              // F03F  MOV A,R2
    0xF6,              // F040  MOV @R0,A
    0x08,              // F041  INC R0
    0xEB,              // F042  MOV A,R3
    0xF6,              // F043  MOV @R0,A
    0x08,              // F044  INC R0
    0xDF, 0xD7,        // F045  DJNZ R7,F01Eh
    0xA5,              // F047  TRAP
    0x00,              // F048  NOP
};

// Block sums, newer chips: parameters at XDATA 0080, sums at IDATA 20h.
inline const std::vector<uint8_t> kSumsNewer = {
    0xC2, 0xAF,        // 8000  CLR EA
    0x75, 0x92, 0x00,  // 8002  MOV DPS,#00h
    0x90, 0x00, 0x80,  // 8005  MOV DPTR,#0080h
    0xE0,              // 8008  MOVX A,@DPTR
    0xF5, 0xC7,        // 8009  MOV MEMCTR,A
    0xF5, 0x9F,        // 800B  MOV FMAP,A
    0xA3,              // 800D  INC DPTR
    0xE0,              // 800E  MOVX A,@DPTR
    0xF5, 0x85,        // 800F  MOV DPH1,A
    0xA3,              // 8011  INC DPTR
    0xE0,              // 8012  MOVX A,@DPTR
    0xF5, 0x84,        // 8013  MOV DPL1,A
    0xA3,              // 8015  INC DPTR
    0xE0,              // 8016  MOVX A,@DPTR
    0xFE,              // 8017  MOV R6,A
    0xA3,              // 8018  INC DPTR
    0xE0,              // 8019  MOVX A,@DPTR
    0xFF,              // 801A  MOV R7,A
    0x78, 0x20,        // 801B  MOV R0,#20h
    0x75, 0x92, 0x01,  // 801D  MOV DPS,#01h
    0xE4,              // 8020  CLR A
    0xF9,              // 8021  MOV R1,A
    0xFA,              // 8022  MOV R2,A
    0xFB,              // 8023  MOV R3,A
    0x75, 0x92, 0x01,  // 8024  MOV DPS,#01h
    0xEE,              // 8027  MOV A,R6
    0xFC,              // 8028  MOV R4,A
    0xE4,              // 8029  CLR A
    0x93,              // 802A  MOVC A,@A+DPTR
    0x29,              // 802B  ADD A,R1
    0xF9,              // 802C  MOV R1,A
    0xE4,              // 802D  CLR A
    0x3A,              // 802E  ADDC A,R2
    0xFA,              // 802F  MOV R2,A
    0xE4,              // 8030  CLR A
    0x3B,              // 8031  ADDC A,R3
    0xFB,              // 8032  MOV R3,A
    0xA3,              // 8033  INC DPTR
    0xE4,              // 8034  CLR A
    0x93,              // 8035  MOVC A,@A+DPTR
    0x2A,              // 8036  ADD A,R2
    0xFA,              // 8037  MOV R2,A
    0xE4,              // 8038  CLR A
    0x3B,              // 8039  ADDC A,R3
    0xFB,              // 803A  MOV R3,A
    0xA3,              // 803B  INC DPTR
    0xDC, 0xEB,        // 803C  DJNZ R4,8029h
    0xE9,              // 803E  MOV A,R1
    0xF6,              // 803F  MOV @R0,A
    0x08,              // 8040  INC R0
    0xEA,              // 8041  MOV A,R2
    0xF6,              // 8042  MOV @R0,A
    0x08,              // 8043  INC R0
    0xEB,              // 8044  MOV A,R3
    0xF6,              // 8045  MOV @R0,A
    0x08,              // 8046  INC R0
    0xDF, 0xD7,        // 8047  DJNZ R7,8020h
    0xA5,              // 8049  TRAP
    0x00,              // 804A  NOP
};

}  // namespace sim::cc::testing
