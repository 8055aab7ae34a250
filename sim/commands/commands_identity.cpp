// Identity, adapter memory and firmware loading: what the adapter answers
// about itself and how its memories take what the host loads.
#include <cstdio>
#include <string>

#include "protocol/adapter_identity.h"
#include "protocol/opcodes.h"
#include "sim/adapter/adapter.h"
#include "sim/adapter/adapter_hardware.h"
#include "sim/commands/commands.h"

namespace sim {
namespace {

// The longest result is "0x" with eight digits and the terminating zero, 11 characters, so the
// 16-byte buffer holds any 32-bit value.
std::string Hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", v);
  return text;
}

// In the handlers below, boot is reached only for newer adapters and memory only for older ones,
// in each case after a generation test. Keep that test ahead of the access.
AdapterHardware& Hw(Command& c) {
  return c.adapter().Part<AdapterHardware>();
}

// Puts the opcode's name in front of the detail and records it. It doesn't end the command: a
// handler that must stop after a breach has to return by itself.
void Breach(Command& c, const std::string& rule, const std::string& detail) {
  c.adapter().Record(rule, std::string(protocol::OpcodeName(c.opcode())) + ": " + detail);
}

// A command of one adapter generation sent to the other.
bool WrongGeneration(Command& c, bool newerOnly) {
  // newerOnly names the generation that has the command: true on an older adapter records a breach
  // and returns true, which tells the handler to stop. Callers test Short() first, so a request
  // that is too short records no generation breach.
  if (c.adapter().newer() == newerOnly) return false;
  Breach(c, "generation", newerOnly ? "newer adapters only" : "older adapters only");
  return true;
}

// The high half goes first: 0x12345678 is answered as 0x1234, then 0x5678.
void AnswerU32(Command& c, uint32_t v) {
  c.adapter().AnswerU16(static_cast<uint16_t>(v >> 16));
  c.adapter().AnswerU16(static_cast<uint16_t>(v));
}

// Without a status the reply gets no bytes at all; the reason is only recorded as a breach.
void AnswerBootStatus(Command& c, const std::optional<uint32_t>& status, const std::string& why) {
  if (status) {
    AnswerU32(c, *status);
  } else {
    Breach(c, "boot-loader", why);
  }
}

void MemWrite(Command& c) {
  // Both generations have this opcode but with different operands, so the generation must be known
  // before the first operand is read. Newer adapters take a target byte and a 32-bit word, older
  // ones a count, a 16-bit address and the data.
  if (c.adapter().newer()) {
    const uint8_t target = c.U8();
    const uint32_t word = c.U32();
    if (c.Short()) return;
    std::string why;
    auto status = Hw(c).boot->Guard(target, word, c.adapter().NowUs(), &why);
    AnswerBootStatus(c, status, why);
    return;
  }
  const uint8_t count = c.U8();
  const uint16_t address = c.U16();
  // count is one byte, so at most 255 bytes arrive and the buffer can't overflow.
  uint8_t bytes[256];
  c.Bytes(bytes, count);
  if (c.Short()) return;
  if (!Hw(c).memory.Write(address, bytes, count)) {
    Breach(c, "memory-range", std::to_string(count) + " bytes at " + Hex(address));
  }
}

void MemRead(Command& c) {
  const uint8_t count = c.U8();
  const uint16_t address = c.U16();
  if (c.Short() || WrongGeneration(c, false)) return;
  // Zeroed because the answer loop also runs after a failed read: the host still gets count bytes,
  // and those that Read left alone go out as 0.
  uint8_t bytes[256] = {};
  if (!Hw(c).memory.Read(address, bytes, count)) {
    Breach(c, "memory-range", std::to_string(count) + " bytes at " + Hex(address));
  }
  for (int i = 0; i < count; ++i) c.adapter().Answer(bytes[i]);
}

void BootErase(Command& c) {
  const uint32_t first = c.U32();
  const uint32_t last = c.U32();
  if (c.Short() || WrongGeneration(c, true)) return;
  std::string why;
  // Erase gets the adapter's current time along with the range. Success adds nothing to the reply,
  // and a refusal shows only as a breach with the loader's reason.
  if (!Hw(c).boot->Erase(first, last, c.adapter().NowUs(), &why)) {
    Breach(c, "boot-loader", why);
  }
}

void BootLoad(Command& c) {
  const uint8_t count = c.U8();
  const uint8_t offset = c.U8();
  // count is in words of four bytes, so the largest request, 255 words, fills these 1020 bytes
  // exactly. The bytes are passed on in the order they arrived.
  uint8_t wire[4 * 255];
  c.Bytes(wire, 4u * count);
  if (c.Short() || WrongGeneration(c, true)) return;
  std::string why;
  if (!Hw(c).boot->LoadWords(count, offset, wire, &why)) Breach(c, "boot-loader", why);
}

void BootProgram(Command& c) {
  const uint32_t address = c.U32();
  if (c.Short() || WrongGeneration(c, true)) return;
  std::string why;
  if (!Hw(c).boot->Program(address, c.adapter().NowUs(), &why)) {
    Breach(c, "boot-loader", why + " at " + Hex(address));
  }
}

void Info(Command& c) {
  const AdapterIdentity& id = Hw(c).identity;
  // The request has two forms. Older adapters take one index and answer one byte; newer ones take
  // a key, a magic, a word count and the first word, and answer whole words.
  if (!c.adapter().newer()) {
    const uint8_t index = c.U8();
    if (c.Short()) return;
    c.adapter().Answer(id.InfoByte(index));
    return;
  }
  const uint8_t key = c.U8();
  const uint16_t magic = c.U16();
  const uint8_t count = c.U8();
  const uint8_t first = c.U8();
  if (c.Short()) return;
  // Both values must match; otherwise the breach is recorded and no information byte is answered.
  if (key != protocol::kInfoRequestKey || magic != protocol::kInfoRequestMagic) {
    Breach(c, "info-request", "key " + Hex(key) + ", magic " + Hex(magic));
    return;
  }
  // Each word goes out high byte first; the memory keeps it low byte first.
  for (int w = first; w < first + count; ++w) {
    // Word 2 goes out as information bytes 11, 10, 9 and 8. A count of 0 sends nothing.
    for (int j = 3; j >= 0; --j) c.adapter().Answer(id.InfoByte(4 * w + j));
  }
}

void UniqueId(Command& c) {
  for (uint32_t word : Hw(c).identity.UniqueId()) AnswerU32(c, word);
}

void Pattern(Command& c) {
  const uint8_t pattern = c.U8();
  if (c.Short()) return;
  // The model port shares its lines with the supply DAC.
  Hw(c).supply.DacCode(pattern, c.adapter().NowUs());
  // The answer is looked up from the same pattern the supply has just taken as a DAC code, so
  // asking for the model is not free of side effects on the supply.
  c.adapter().Answer(Hw(c).identity.ModelPort(pattern));
}

void HwProbe(Command& c) {
  c.adapter().AnswerU16(Hw(c).identity.HwProbeAnswer());
}

void SetSerialText(Command& c) {
  // The text has a fixed length and no count operand. The array has no room for an added
  // terminating zero, so it must not be handled as a C string.
  uint8_t text[protocol::kSerialTextLength];
  c.Bytes(text, sizeof text);
  if (c.Short() || WrongGeneration(c, false)) return;
  Hw(c).identity.SetSerialText(text);
}

void Status(Command& c) {
  for (uint8_t b : Hw(c).identity.StatusText()) c.adapter().Answer(b);
}

void AnswerText(Command& c, const std::string& text) {
  // The field is 33 bytes whatever the text: "RAM A: none" sends its 11 characters and then 22
  // zeros. A longer text is cut, and one of 33 characters or more goes out without a closing zero.
  for (size_t i = 0; i < 33; ++i) c.adapter().Answer(i < text.size() ? text[i] : 0);
}

// The record has a fixed order: id, version, address, size, sum. The address comes from the
// caller, since the flash image and each RAM image have their own source for it.
void AnswerImage(Command& c, const RunningImage& image, uint32_t address) {
  c.adapter().AnswerU16(image.imageId);
  c.adapter().AnswerU16(image.version);
  AnswerU32(c, address);
  AnswerU32(c, image.size);
  AnswerU32(c, image.sum);
}

std::string ImageText(const char* what, const RunningImage& image) {
  char text[48];
  // An image id of 0 stands for no image. Otherwise the version's high byte is the major part and
  // its low byte two hex digits: id 0xB001 with version 0x106 under "Flash" gives "Flash B001
  // V1.06".
  if (image.imageId == 0) {
    std::snprintf(text, sizeof text, "%s: none", what);
  } else {
    std::snprintf(text, sizeof text, "%s %04X V%X.%02X", what, image.imageId, image.version >> 8,
                  image.version & 0xFF);
  }
  return text;
}

// 29 and 30: the firmware information of the loader, the flash image and
// the two RAM images.
void FirmwareInfo(Command& c) {
  const uint8_t sub = c.U8();
  if (c.Short() || WrongGeneration(c, true)) return;
  const BootLoader& boot = *Hw(c).boot;
  const bool flashSide = c.opcode() == protocol::ADP_FW_INFO_A;
  // The version 0x106 here and the "V1.06" in the text of sub-code 17 are written separately, so
  // change them together.
  const RunningImage loader{0xB001, 0x106, 0, 0};
  // Sub-codes 18 and 34 answer image records; 16, 17 and 32 answer 33-byte texts. The opcode then
  // chooses between the flash side and the RAM side.
  switch (sub) {
    case 18:
      if (flashSide) {
        AnswerImage(c, loader, 0x1A000000u);
      } else {
        AnswerImage(c, boot.ramImageA(), BootLoader::kRamAppAddressA);
      }
      return;
    case 34:
      if (flashSide) {
        AnswerImage(c, boot.flashImage(), boot.flashAppAddress());
      } else {
        AnswerImage(c, boot.ramImageB(), BootLoader::kRamAppAddressB);
      }
      return;
    case 17:
      if (flashSide) {
        AnswerText(c, "YQD boot loader V1.06");
        return;
      }
      // Sub-code 17 has a text on the flash side only; on the RAM side it ends in the breach
      // below, like an unknown sub-code.
      break;
    case 16:
      AnswerText(c, flashSide ? ImageText("Flash", boot.flashImage())
                              : ImageText("RAM A", boot.ramImageA()));
      return;
    case 32:
      AnswerText(c, flashSide ? "Hardware " + std::to_string(c.adapter().hwVersion())
                              : ImageText("RAM B", boot.ramImageB()));
      return;
    default:
      break;
  }
  Breach(c, "firmware-info", "sub-code " + std::to_string(sub));
}

void FirmwareId(Command& c) {
  if (c.opcode() == protocol::ADP_FW_ID) {
    if (WrongGeneration(c, false)) return;
    c.adapter().Answer(Hw(c).memory.FirmwareId());
    return;
  }
  if (WrongGeneration(c, true)) return;
  // The opcode itself carries the word index: 39 asks for word 2.
  c.adapter().AnswerU16(Hw(c).boot->FirmwareIdWord(c.opcode() - 37));
}

// FirmwareInfo and FirmwareId are listed under several opcodes and tell them apart by c.opcode(),
// so a new row for either needs a matching case in the handler.
const CommandRow kRows[] = {
    {protocol::ADP_MEM_WRITE, &MemWrite},
    {protocol::ADP_BOOT_ERASE, &BootErase},
    {protocol::ADP_BOOT_LOAD, &BootLoad},
    {protocol::ADP_BOOT_PROGRAM, &BootProgram},
    {protocol::ADP_MEM_READ, &MemRead},
    {protocol::ADP_INFO, &Info},
    {protocol::ADP_UNIQUE_ID, &UniqueId},
    {protocol::ADP_PATTERN, &Pattern},
    {protocol::ADP_HW_PROBE, &HwProbe},
    {protocol::ADP_SET_SERIAL_TEXT, &SetSerialText},
    {protocol::ADP_STATUS, &Status},
    {protocol::ADP_FW_INFO_A, &FirmwareInfo},
    {protocol::ADP_FW_INFO_B, &FirmwareInfo},
    {36, &FirmwareId},
    {37, &FirmwareId},
    {38, &FirmwareId},
    {39, &FirmwareId},
};

}  // namespace

std::span<const CommandRow> IdentityCommandRows() {
  return kRows;
}

}  // namespace sim
