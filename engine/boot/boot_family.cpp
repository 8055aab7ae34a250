#include "engine/boot/boot_family.h"

#include <algorithm>

#include "engine/adapter/adapter.h"
#include "engine/adapter/supply.h"
#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/link/link.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/power.h"
#include "engine/target/progress.h"
#include "engine/target/target_state.h"
#include "engine/util/errors.h"
#include "protocol/cc85xx.h"

namespace cc = protocol::cc85xx;

int32_t g_bootResultFlags = 0;
uint16_t g_bootStatus[2] = {0, 0};
uint16_t g_bootInfo[2][13] = {};
int32_t g_bootMasterChipId = 0;
int32_t g_bootMasterRevision = 0;
int32_t g_bootSlaveChipId = -1;
uint32_t g_bootMasterIdWord = 0;
uint32_t g_bootSlaveIdWord = 0;
uint32_t g_bootPairingId = 0;
int32_t g_bootSameChip = 0;
int32_t g_bootMode = -1;
uint32_t g_bootTargetCrc[2] = {0, 0};

namespace {

constexpr int32_t kReplyBytes = 64;  // one reply packet
constexpr uint16_t kModeHoldUs = 2500;
constexpr int32_t kModeDelayUs = 3000;
constexpr int32_t kResetDelayUs = 10000;
constexpr uint16_t kSpiSetupValue = 20000;
constexpr int32_t kErasePolls = 100;
constexpr int32_t kPagePolls = 50;
constexpr int32_t kCrcPolls = 150;
constexpr int32_t kPairingPolls = 50;
constexpr int32_t kPiecesPerSend = 4;

bool Receive(uint8_t* reply) {
  return Link_Send_Receive(kReplyBytes, reply) > 0;
}

uint32_t Be32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// A boot-loader command to MCU n: id, parameter length, parameters (at
// most the program command's ten).
void Command(int32_t n, uint8_t id, std::initializer_list<uint8_t> params) {
  const uint8_t length = static_cast<uint8_t>(std::min<size_t>(params.size(), cc::kLenProgram));
  uint8_t command[3 + cc::kLenProgram] = {static_cast<uint8_t>(cc::kAdpCommand + n), id, length};
  std::copy(params.begin(), params.begin() + length, command + 3);
  Link_Add_Command(command, 3 + length);
}

uint8_t Hi(uint32_t w) {
  return static_cast<uint8_t>(w >> 8);
}
uint8_t Lo(uint32_t w) {
  return static_cast<uint8_t>(w);
}

void Read_Answer(int32_t n, int32_t count) {
  Link_Add_Command({static_cast<uint8_t>(cc::kAdpRead + n), static_cast<uint8_t>(count)});
}

bool Record_Carries(int32_t chip) {
  for (int32_t i = 0; g_deviceTable[i].flashSize != 0; ++i) {
    if (g_deviceTable[i].chipId == chip) return true;
  }
  return false;
}

// The image length of the main or slave image, at most the largest image.
int32_t Image_Length(const CodeImage& image) {
  const uint32_t length = Be32(&image.data[cc::kImageLengthAddr]);
  return static_cast<int32_t>(std::min<uint32_t>(length, cc::kMaxImageLength));
}

int32_t Boot_Read_Nothing() {
  return 0;
}
int32_t Boot_Read_Block_Nothing(int32_t, uint8_t*, int32_t) {
  return 0;
}
int32_t Boot_Code_Byte_Nothing(int32_t) {
  return 0;
}

int32_t Boot_Write_Pair_Id_Slot(uint32_t low, uint32_t) {
  return Boot_Write_Pair_Id(low);
}

int32_t Boot_Write_Block(int32_t addr, const uint8_t* data, int32_t len) {
  return Boot_Write_Page(0, addr, data, data, len);
}

int32_t Boot_Write_Block_Pair(int32_t addr, const uint8_t* main, const uint8_t* slave,
                              int32_t len) {
  return Boot_Write_Page(Boot_Pair_Mode(), addr, main, slave, len);
}

}  // namespace

int32_t Boot_Pair_Mode() {
  return g_setup.TwoMCUEnable == 1 && g_twoMcuMode == 1 ? 1 : 0;
}

void Boot_Clear_Identity() {
  g_bootMasterIdWord = 0;
  g_bootSlaveIdWord = 0;
  g_bootPairingId = 0;
  g_bootMode = -1;
}

void Boot_Set_Mode(int32_t force, int32_t mode) {
  if (!force && mode == g_bootMode) return;
  g_bootMode = mode;
  const int32_t pair = Boot_Pair_Mode();
  if (g_adapterType == 7) Adapter_Set_Clock(1000);
  Link_Add_Command({cc::kAdpSpiSetup, 2, 0xF0, Hi(kSpiSetupValue), Lo(kSpiSetupValue)});
  const uint8_t line = mode == 0 ? cc::kAdpMode0 : cc::kAdpMode1;
  for (int32_t n = 0; n <= pair; ++n) {
    Link_Add_Command({static_cast<uint8_t>(line + n), Hi(kModeHoldUs), Lo(kModeHoldUs)});
  }
  Link_Add_Delay(kModeDelayUs);
  Link_Flush(1);
  if (mode != 0) return;
  for (int32_t n = 0; n <= pair; ++n) {
    Command(n, cc::kCmdEntry,
            {cc::kEntryValue[0], cc::kEntryValue[1], cc::kEntryValue[2], cc::kEntryValue[3]});
    Link_Add_Delay(kModeDelayUs);
    Boot_Status(n);
  }
}

int32_t Boot_Status(int32_t which) {
  uint8_t reply[kReplyBytes];
  if (which == 2) {
    Link_Add_Command({cc::kAdpStatus, cc::kAdpStatus + 1});
  } else {
    Link_Add_Command({static_cast<uint8_t>(cc::kAdpStatus + which)});
  }
  if (!Receive(reply)) {
    g_bootStatus[0] = g_bootStatus[1] = 0;
    return 0;
  }
  const uint16_t first = static_cast<uint16_t>(reply[1] << 8 | reply[2]);
  if (which != 2) {
    g_bootStatus[which] = first;
    return first;
  }
  g_bootStatus[0] = first;
  g_bootStatus[1] = static_cast<uint16_t>(reply[3] << 8 | reply[4]);
  return g_bootStatus[0] == g_bootStatus[1] ? g_bootStatus[0] : 1;
}

int32_t Boot_Read_Info(int32_t n) {
  Boot_Set_Mode(0, 0);
  Command(n, cc::kCmdInfo, {0x00, cc::kInfoSelector});
  Read_Answer(n, cc::kInfoBytes);
  uint8_t reply[kReplyBytes];
  const bool ok = Receive(reply);
  for (size_t i = 0; i < cc::kInfoWords; ++i) {
    g_bootInfo[n][i] = ok ? static_cast<uint16_t>(reply[1 + 2 * i] << 8 | reply[2 + 2 * i]) : 0;
  }
  return ok ? 1 : 0;
}

uint32_t Boot_Read_Word(int32_t n, int32_t* ok) {
  Boot_Set_Mode(0, 1);
  Command(n, cc::kCmdReadPairing, {0x00});
  Read_Answer(n, 4);
  uint8_t reply[kReplyBytes];
  const bool answered = Receive(reply);
  if (ok) *ok = answered ? 1 : 0;
  return answered ? Be32(reply + 1) : 0;
}

void Boot_Write_Word(int32_t n, uint32_t value) {
  Boot_Set_Mode(0, 1);
  Command(n, cc::kCmdWritePairing, {0x00, Hi(value >> 16), Lo(value >> 16), Hi(value), Lo(value)});
  Link_Flush(1);
}

int32_t Boot_Crc(int32_t n, int32_t length, uint32_t* crc) {
  Boot_Set_Mode(0, 0);
  const uint32_t start = cc::kFlashStart;
  const uint32_t len = static_cast<uint32_t>(length);
  Command(n, cc::kCmdCrc,
          {Hi(start >> 16), Lo(start >> 16), Hi(start), Lo(start), Hi(len >> 16), Lo(len >> 16),
           Hi(len), Lo(len)});
  Link_Flush(1);
  int32_t status = 0;
  for (int32_t i = 0; i < kCrcPolls; ++i) {
    status = Boot_Status(n);
    if (status == cc::kStatusCrcImageOk || status == cc::kStatusCrc) break;
  }
  Read_Answer(n, 4);
  uint8_t reply[kReplyBytes];
  *crc = Receive(reply) ? Be32(reply + 1) : 0;
  return status;
}

int32_t Boot_Result(int32_t flags) {
  g_bootResultFlags = flags;
  if (Boot_Pair_Mode()) return flags == (kBootMasterOk | kBootSlaveOk) ? 1 : flags;
  return flags & kBootMasterOk ? 1 : 0;
}

int32_t Boot_Probe(int32_t* state) {
  const int32_t pair = Boot_Pair_Mode();
  Link_Add_Command({cc::kAdpResetBoth, Reset_Line_Opcode(0)});
  Link_Add_Delay(kResetDelayUs);
  Link_Add_Command({Reset_Line_Opcode(1)});
  Link_Add_Delay(kResetDelayUs);
  Link_Flush(1);
  Boot_Set_Mode(1, 0);
  Boot_Read_Info(0);
  g_bootMasterIdWord =
      uint32_t{g_bootInfo[0][cc::kInfoIdHigh]} << 16 | g_bootInfo[0][cc::kInfoIdLow];
  if (pair) {
    Boot_Read_Info(1);
    g_bootSlaveIdWord =
        uint32_t{g_bootInfo[1][cc::kInfoIdHigh]} << 16 | g_bootInfo[1][cc::kInfoIdLow];
    g_bootPairingId = Boot_Read_Word(1);
  }
  g_bootMasterChipId = g_bootInfo[0][cc::kInfoChipId];
  g_bootMasterRevision = g_bootInfo[0][cc::kInfoRevision];
  g_targetStatus = 0;
  g_clockMeasured = 1;
  int32_t flags = 0;
  *state = 0;
  if (g_bootInfo[0][cc::kInfoLoaderId] == cc::kGuardFirst) {
    *state = 1;
    flags = kBootMasterOk;
  }
  if (pair) {
    g_bootSlaveChipId = g_bootInfo[1][cc::kInfoChipId];
    if (g_bootInfo[1][cc::kInfoLoaderId] == cc::kGuardFirst) {
      flags |= kBootSlaveOk;
    } else {
      *state = 0;
    }
  }
  return Boot_Result(flags);
}

int32_t Boot_Connect_Probe() {
  g_bootMasterChipId = 0;
  g_bootSlaveChipId = -1;
  g_bootSameChip = 0;
  int32_t state = 0, result = 0;
  bool done = false;
  for (int32_t round = 0; round < 2 && !done; ++round) {
    for (int32_t i = 0; i < 2 && !done; ++i) {
      result = Boot_Probe(&state);
      done = result == 1 || (i == 1 && result != 0);
    }
  }
  if (result == 0) return 0;
  const bool master = result == 1 || result == kBootMasterOk;
  const int32_t chip = master ? g_bootMasterChipId : g_bootSlaveChipId;
  g_bootSameChip = g_bootMasterChipId == g_bootSlaveChipId ? 1 : 0;
  return Record_Carries(chip) ? chip : 0;
}

int32_t Boot_Connect() {
  g_bootResultFlags = 0;
  Tgt_Refresh_Reset();
  const int32_t chip = Boot_Connect_Probe();
  if (chip == 0) return kErrTargetInit;
  g_targetInitialised = 1;
  const DeviceRecord* selected = Devtable_Record(g_setup.SelectedProcessorIndex);
  Devtable_Match_Chip(chip, selected ? selected->ramSize : 0, selected ? selected->flashSize : 0);
  Code_Build_Page_Table();
  Code_Update_Page_Flags();
  return Boot_Result(g_bootResultFlags);
}

int32_t Boot_Erase(int32_t progress) {
  if (progress) Show_Progress(1);
  const int32_t pair = Boot_Pair_Mode();
  Boot_Set_Mode(0, 0);
  for (int32_t n = 0; n <= pair; ++n) {
    Command(n, cc::kCmdErase,
            {Hi(cc::kGuardFirst), Lo(cc::kGuardFirst), Hi(cc::kGuardSecond), Lo(cc::kGuardSecond)});
  }
  Link_Flush(1);
  for (int32_t i = 0; i < kErasePolls; ++i) {
    if (Boot_Status(pair ? 2 : 0) == cc::kStatusEraseDone)
      return Boot_Result(kBootMasterOk | kBootSlaveOk);
  }
  int32_t flags = g_bootStatus[0] == cc::kStatusEraseDone ? kBootMasterOk : 0;
  if (pair && g_bootStatus[1] == cc::kStatusEraseDone) flags |= kBootSlaveOk;
  return Boot_Result(flags);
}

int32_t Boot_Write_Page(int32_t pair, int32_t addr, const uint8_t* main, const uint8_t* slave,
                        int32_t len) {
  if (addr % static_cast<int32_t>(cc::kPageSize) != 0 ||
      addr < static_cast<int32_t>(cc::kFlashStart) || addr >= static_cast<int32_t>(cc::kLastPage) ||
      len != static_cast<int32_t>(cc::kPageSize)) {
    return 0;
  }
  Boot_Set_Mode(0, 0);
  for (int32_t n = 0; n <= (pair ? 1 : 0); ++n) {
    const uint8_t* bytes = n == 0 ? main : slave;
    int32_t pieces = 0;
    for (int32_t off = 0; off < len; off += cc::kRamPieceMax) {
      const int32_t count = std::min<int32_t>(cc::kRamPieceMax, len - off);
      const uint32_t ram = cc::kProgramRamAddr + off;
      Link_Add_Command({static_cast<uint8_t>(cc::kAdpRamAddr + n), Hi(ram), Lo(ram)});
      uint8_t write[2 + cc::kRamPieceMax] = {static_cast<uint8_t>(cc::kAdpRamWrite + n),
                                             static_cast<uint8_t>(count)};
      std::copy(bytes + off, bytes + off + count, write + 2);
      Link_Add_Command(write, 2 + count);
      Link_Flush(++pieces % kPiecesPerSend == 0 ? 1 : 0);
    }
    const uint32_t a = static_cast<uint32_t>(addr);
    Command(n, cc::kCmdProgram,
            {Hi(cc::kProgramRamAddr), Lo(cc::kProgramRamAddr), Hi(a), Lo(a), Hi(cc::kProgramWords),
             Lo(cc::kProgramWords), Hi(cc::kGuardFirst), Lo(cc::kGuardFirst), Hi(cc::kGuardSecond),
             Lo(cc::kGuardSecond)});
    Link_Flush(1);
  }
  if (!pair) {
    for (int32_t i = 0; i < kPagePolls; ++i) {
      if (Boot_Status(0) == cc::kStatusPageDone) return 1;
    }
    return 0;
  }
  // Both chips program their page while nothing else reaches them: the
  // next page may be loaded only after both have finished this one.
  for (int32_t i = 0; i < kPagePolls; ++i) {
    if (Boot_Status(2) == cc::kStatusPageDone) return Boot_Result(kBootMasterOk | kBootSlaveOk);
  }
  int32_t flags = g_bootStatus[0] == cc::kStatusPageDone ? kBootMasterOk : 0;
  if (g_bootStatus[1] == cc::kStatusPageDone) flags |= kBootSlaveOk;
  return Boot_Result(flags);
}

int32_t Boot_Blank_Check() {
  uint32_t crc = 0;
  int32_t status = Boot_Crc(0, cc::kImageArea, &crc);
  int32_t flags = status == cc::kStatusCrc && crc == cc::kErasedCrc ? kBootMasterOk | kBootSlaveOk
                                                                    : kBootSlaveOk;
  if (Boot_Pair_Mode()) {
    status = Boot_Crc(1, cc::kImageArea, &crc);
    if (status != cc::kStatusCrc || crc != cc::kErasedCrc) flags &= ~kBootSlaveOk;
  }
  return Boot_Result(flags);
}

int32_t Boot_Verify() {
  // The boot loader's image check proves the flash holds some image with
  // its own CRC; the CRC must also be the one of the image that was written.
  auto check = [](int32_t n, const CodeImage& image) {
    const int32_t length = Image_Length(image);
    const uint32_t expected = Be32(&image.data[cc::kFlashStart + length]);
    const int32_t status = Boot_Crc(n, length, &g_bootTargetCrc[n]);
    return status == cc::kStatusCrcImageOk && g_bootTargetCrc[n] == expected;
  };
  int32_t flags = check(0, g_codeImage) ? kBootMasterOk | kBootSlaveOk : kBootSlaveOk;
  if (Boot_Pair_Mode() && !check(1, g_slaveCodeImage)) flags &= ~kBootSlaveOk;
  return Boot_Result(flags);
}

int32_t Boot_Write_Pair_Id(uint32_t value) {
  if (!Boot_Pair_Mode()) return 1;
  Boot_Write_Word(1, value);
  for (int32_t i = 0; i < kPairingPolls; ++i) {
    g_bootPairingId = Boot_Read_Word(1);
    if (g_bootPairingId == value) return 1;
  }
  return Boot_Result(kBootMasterOk);
}

int32_t Boot_Read_Id() {
  g_targetIeeeAddress = g_bootMasterIdWord;
  return 1;
}

namespace {

// One boot-loader page a call.
int32_t WriteChunk() {
  return static_cast<int32_t>(cc::kPageSize);
}

}  // namespace

const TargetFamilyRow g_bootFamilyRow = {
    .name = "CC85xx boot-command pair",
    .pairMode = 1,
    .ops =
        {
            .writeIeeeAddress = Boot_Write_Pair_Id_Slot,
            .readLockBits = Boot_Read_Nothing,
            .chipErase = Boot_Erase,
            .empty = nullptr,
            .writeBlockPair = Boot_Write_Block_Pair,
            .writeBlock = Boot_Write_Block,
            .readBlock = Boot_Read_Block_Nothing,
            .readCodeByte = Boot_Code_Byte_Nothing,
            .readIeeeAddress = Boot_Read_Id,
            .verifyChecksum = Boot_Verify,
            .blankCheck = Boot_Blank_Check,
            .writeLockBits = Boot_Read_Nothing,
            .connect = Boot_Connect,
        },
    // The boot loader neither reads flash back nor erases single pages.
    .hooks =
        {
            .writeChunk = WriteChunk,
            .clearIdentity = Boot_Clear_Identity,
            .quickFillKbyte = nullptr,
            .readXdata = nullptr,
            .erasePage = nullptr,
            .rangeSum = nullptr,
            .writeFollows = nullptr,
        },
};
