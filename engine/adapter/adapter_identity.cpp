// The open adapter's identity: hardware probe, model, information bytes,
// serial number, status, firmware id, unique id, firmware information and
// the identity block in an older adapter's memory.
#include "protocol/adapter_identity.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/adapter/adapter.h"
#include "engine/link/link.h"
#include "protocol/opcodes.h"

AdapterEntry g_adapterList[kAdapterListSize];
int32_t g_selectedAdapter = 0;
int32_t g_adapterType = 0;
uint8_t g_adapterInfoBytes[128];
AdapterIdentity g_adapterIdentity;
AdapterFirmwareState g_adapterFirmware;
AdapterInfoBlock g_adapterInfoBlock;

namespace {

// Information bytes that hold the serial number and the model byte.
constexpr int kSerialBytes[] = {16, 18, 19, 22, 23, 13};
// Type 0 adapters keep these bytes at other indexes. ReadSerialBytes passes the lengths as plain
// numbers, 5 for this list and 6 for the one above, so a changed list needs its count changed
// there too.
constexpr int kSerialBytesType0[] = {9, 10, 14, 15, 13};

// Copying stops at a 0 or 0xFF byte, after n source bytes, or when just the terminator still fits.
// The terminator is written in each case, so size must be at least 1.
void CopyText(char* out, size_t size, const uint8_t* from, size_t n) {
  size_t i = 0;
  for (; i + 1 < size && i < n && from[i] != 0 && from[i] != 0xFF; ++i) {
    out[i] = static_cast<char>(from[i]);
  }
  out[i] = 0;
}

// Reads the identity block from the adapter's memory.
LinkCommand ReadInfoBlockCommand() {
  // This builds the command without queuing it; the caller adds it and then expects one leading
  // reply byte plus the block.
  return LinkCommand(protocol::ADP_MEM_READ)
      .U8(protocol::kInfoBlockSize)
      .U16(protocol::kInfoBlockAddress);
}

// Requests `count` information words from `first` on (newer adapters) and
// stores them; each word's bytes come in reverse order.
int ReadInfoWords(int first, int count) {
  LinkCommand(protocol::ADP_INFO)
      .U8(protocol::kInfoRequestKey)
      .U16(protocol::kInfoRequestMagic)
      .U8(static_cast<uint8_t>(count))
      .U8(static_cast<uint8_t>(first))
      .Add();
  // One byte precedes the words in the reply, so three words make 13 bytes. A failed exchange
  // leaves the stored bytes untouched.
  if (Link_Send_Receive(4 * count + 1, nullptr) <= 0) return 0;
  for (int w = 0; w < count; ++w) {
    for (int j = 0; j < 4; ++j) {
      // With first = 3 and w = 0, reply bytes 4, 3, 2, 1 go to information bytes 12, 13, 14, 15.
      g_adapterInfoBytes[4 * (first + w) + j] = Link_Reply_Byte(1 + 4 * w + 3 - j);
    }
  }
  return 1;
}

// Requests single information bytes in one reply (older adapters).
int ReadInfoByteList(const int* indexes, int n) {
  for (int i = 0; i < n; ++i) {
    // Each index is a command of its own and the answers come in request order, so answer i is
    // reply byte 1 + i whatever index it belongs to.
    Link_Add_Command({protocol::ADP_INFO, static_cast<uint8_t>(indexes[i])});
  }
  if (Link_Send_Receive(n + 1, nullptr) <= 0) return 0;
  for (int i = 0; i < n; ++i) g_adapterInfoBytes[indexes[i]] = Link_Reply_Byte(1 + i);
  return 1;
}

// The serial-number bytes of the open adapter, read into the information
// bytes.
int ReadSerialBytes() {
  if (Link_Is_Newer()) return ReadInfoWords(3, 3);  // bytes 12..23
  if (g_adapterType == 0) return ReadInfoByteList(kSerialBytesType0, 5);
  return ReadInfoByteList(kSerialBytes, 6);
}

// The layout depends on g_adapterType, so the model must be known before the stored bytes are
// decoded. Nothing is sent here.
int32_t SerialFromInfo() {
  return g_adapterType == 0 ? Adapter_Serial_From_Info_Type0(g_adapterInfoBytes)
                            : Adapter_Serial_From_Info(g_adapterInfoBytes);
}

}  // namespace

// g_link is not touched, so the hardware version found by a probe outlives this reset.
void Adapter_Reset_State() {
  for (int i = 0; i < kAdapterListSize; ++i) Adapter_Reset_Entry(i);
  g_selectedAdapter = 0;
  g_adapterType = 0;
  std::memset(g_adapterInfoBytes, 0, sizeof g_adapterInfoBytes);
  g_adapterIdentity = AdapterIdentity{};
  g_adapterFirmware = AdapterFirmwareState{};
  g_adapterInfoBlock = AdapterInfoBlock{};
}

// A failed exchange and an answer that maps to version 0 each use up one of four attempts. When
// all are spent the stored version becomes 0, so that an earlier adapter's generation does not
// linger.
int32_t Adapter_Probe_Hw_Version() {
  for (int attempt = 0; attempt < 4; ++attempt) {
    Link_New_Packet();
    Link_Add_Command({protocol::ADP_HW_PROBE});
    if (Link_Send_Receive(3, nullptr) <= 0) continue;
    const int version = Adapter_Hw_Version_Of_Probe(Link_Reply_U16(1));
    if (version) {
      g_link.hwVersion = version;
      return 1;
    }
  }
  g_link.hwVersion = 0;
  return 0;
}

// The hardware version must be set beforehand, because it selects both the patterns and the mask.
// A failed exchange sets type 0, and callers such as Adapter_Identify then carry on with the type
// 0 layout.
int32_t Adapter_Detect_Model() {
  // Whatever is queued goes out first.
  if (g_link.packetLength > 1 || g_link.framePackets > 0) Link_Flush(kFlushNow);
  const bool newer = Link_Is_Newer();
  const bool v2 = newer || g_link.hwVersion == 2;
  const auto& patterns = v2 ? protocol::kModelPatternsV2 : protocol::kModelPatternsV1;
  const uint8_t mask = newer                   ? protocol::kModelMaskNewer
                       : g_link.hwVersion == 2 ? protocol::kModelMaskV2
                                               : protocol::kModelMaskV1;
  for (uint8_t pattern : patterns) {
    Link_Add_Command({protocol::ADP_PATTERN, pattern});
  }
  if (Link_Send_Receive(4, nullptr) <= 0) {
    g_adapterType = 0;
    return 0;
  }
  uint32_t value = 0;
  // The first answer ends up highest: masked answers 0x12, 0x34, 0x56 give 0x123456.
  for (int i = 0; i < 3; ++i) value = value << 8 | (Link_Reply_Byte(1 + i) & mask);
  g_adapterType = Adapter_Type_Of_Model(newer, value);
  return g_adapterType;
}

// Relies on g_adapterType for the amount to read: type 0 has 16 bytes, fetched as 4 words or as 16
// single bytes. The buffer is cleared first, so bytes beyond that amount read as 0 and not as a
// previous adapter's data.
int32_t Adapter_Read_Info_Bytes() {
  std::memset(g_adapterInfoBytes, 0, sizeof g_adapterInfoBytes);
  if (Link_Is_Newer()) {
    const int words = g_adapterType == 0 ? 4 : protocol::kInfoWordCount;
    for (int first = 0; first < words; first += protocol::kInfoWordsPerRequest) {
      const int count = std::min(protocol::kInfoWordsPerRequest, words - first);
      if (!ReadInfoWords(first, count)) return 0;
    }
    return 1;
  }
  const int bytes = g_adapterType == 0 ? 16 : protocol::kInfoByteCount;
  for (int first = 0; first < bytes; first += 30) {
    int indexes[30];
    // The last request is trimmed to what remains; for type 0 the single request asks for 16
    // bytes.
    const int n = std::min(30, bytes - first);
    for (int i = 0; i < n; ++i) indexes[i] = first + i;
    if (!ReadInfoByteList(indexes, n)) return 0;
  }
  return 1;
}

// A nonzero `cached` decodes the information bytes already held, without detecting the model or
// reading them again. A failed read returns 0 and keeps the old serial in the identity. The status
// result is ignored, so a failing status exchange does not lose the serial.
int32_t Adapter_Read_Serial(int32_t cached) {
  if (!cached) {
    Adapter_Detect_Model();
    if (!ReadSerialBytes()) return 0;
  }
  const int32_t serial = SerialFromInfo();
  g_adapterIdentity.serial = serial;
  Adapter_Read_Status(serial);
  return serial;
}

// Besides reading the status, this can write to the adapter: an older one whose version is high
// enough is sent `serial` as text. The caller must therefore pass the serial of the adapter that
// is open.
int32_t Adapter_Read_Status(int32_t serial) {
  Link_Add_Command({protocol::ADP_STATUS});
  if (Link_Send_Receive(14, nullptr) <= 0) return 0;
  for (int i = 0; i < 3; ++i) g_adapterIdentity.statusWords[i] = Link_Reply_U32(1 + 4 * i);
  g_adapterIdentity.statusByte = Link_Reply_Byte(13);
  // The version arrives as separate decimal digits: hundreds 1, tens 2 and units 3 give 123.
  const int version = Link_Reply_Byte(protocol::kStatusVersionUnits) +
                      Link_Reply_Byte(protocol::kStatusVersionTens) * 10 +
                      Link_Reply_Byte(protocol::kStatusVersionHundreds) * 100;
  if (!Link_Is_Newer() && version >= protocol::kSerialTextVersionFrom) {
    char text[16];
    // The number is padded with zeros to eight digits and followed by two spaces, so 1234 becomes
    // "00001234  ".
    std::snprintf(text, sizeof text, "%8.8li  ", static_cast<long>(serial));
    LinkCommand(protocol::ADP_SET_SERIAL_TEXT)
        .Bytes(reinterpret_cast<const uint8_t*>(text), protocol::kSerialTextLength)
        .Add();
    Link_Flush(kFlushNow);
  }
  return 1;
}

// Failure is -1, which cannot be mistaken for an id because a successful read fills at most 48
// bits.
int64_t Adapter_Read_Firmware_Id() {
  if (!Link_Is_Newer()) {
    Link_Add_Command({protocol::ADP_FW_ID});
    if (Link_Send_Receive(2, nullptr) <= 0) return -1;
    return Link_Reply_Byte(1);
  }
  for (uint8_t code = 37; code <= 39; ++code) Link_Add_Command({code});
  if (Link_Send_Receive(7, nullptr) <= 0) return -1;
  // The first word is the highest: words 1, 2, 3 give 0x000100020003. Widening to 64 bits comes
  // before the shift, since a shift by 32 would not fit a 32-bit operand.
  return static_cast<int64_t>(uint64_t{Link_Reply_U16(1)} << 32 |
                              uint64_t{Link_Reply_U16(3)} << 16 | Link_Reply_U16(5));
}

int32_t Adapter_Firmware_Id_Unchanged() {
  const int64_t id = Adapter_Read_Firmware_Id();
  // The sign is tested first, because -1 converted to unsigned would equal a saved id with all
  // bits set.
  return id >= 0 && static_cast<uint64_t>(id) == g_adapterFirmware.savedId ? 1 : 0;
}

int32_t Adapter_Read_Unique_Id() {
  Link_Add_Command({protocol::ADP_UNIQUE_ID});
  if (Link_Send_Receive(17, nullptr) <= 0) return 0;
  for (int i = 0; i < 4; ++i) g_adapterIdentity.uniqueId[i] = Link_Reply_U32(1 + 4 * i);
  return 1;
}

// Folds the four words last stored by Adapter_Read_Unique_Id into two: words 1, 2, 3, 4 give a
// high half of 2 and a low half of 6. The mask keeps the top bit clear, so the number also fits a
// signed 64-bit integer.
uint64_t Adapter_Unique_Number() {
  const uint32_t* w = g_adapterIdentity.uniqueId;
  return uint64_t{(w[2] ^ w[0]) & 0x7FFFFFFFu} << 32 | (w[3] ^ w[1]);
}

// Types other than 7 and 8 are turned away before anything more is sent. A later failure returns 0
// but leaves the fields filled so far in the identity.
int32_t Adapter_Read_Firmware_Info() {
  const int type = Adapter_Detect_Model();
  if (type != 7 && type != 8) return 0;
  if (!Adapter_Read_Unique_Id()) return 0;
  if (!ReadSerialBytes()) return 0;
  g_adapterIdentity.serial = SerialFromInfo();
  static constexpr uint8_t kRecords[4][2] = {{29, 18}, {29, 34}, {30, 18}, {30, 34}};
  for (int r = 0; r < 4; ++r) {
    Link_Add_Command(kRecords[r], 2);
    if (Link_Send_Receive(17, nullptr) <= 0) return 0;
    // The 16 bytes after the leading one hold two 16-bit values at 1 and 3, then three 32-bit
    // values at 5, 9 and 13.
    g_adapterIdentity.firmwareInfoShort[r][0] = Link_Reply_U16(1);
    g_adapterIdentity.firmwareInfoShort[r][1] = Link_Reply_U16(3);
    for (int i = 0; i < 3; ++i)
      g_adapterIdentity.firmwareInfoLong[r][i] = Link_Reply_U32(5 + 4 * i);
  }
  static constexpr uint8_t kTexts[5][2] = {{29, 17}, {29, 16}, {29, 32}, {30, 16}, {30, 32}};
  for (int t = 0; t < 5; ++t) {
    Link_Add_Command(kTexts[t], 2);
    if (Link_Send_Receive(34, nullptr) <= 0) return 0;
    char* text = g_adapterIdentity.firmwareTexts[t];
    for (int i = 0; i < 33; ++i) text[i] = static_cast<char>(Link_Reply_Byte(1 + i));
    text[33] = 0;
  }
  return 1;
}

// The order matters: the model decides how many information bytes are read and how the serial is
// decoded. The result is that of writing the identity block, so 0 can come back although the
// identity is already filled.
int32_t Adapter_Identify() {
  Adapter_Detect_Model();
  if (!Adapter_Read_Info_Bytes()) return 0;
  const uint8_t* info = g_adapterInfoBytes;
  AdapterIdentity& id = g_adapterIdentity;
  const int32_t serial = SerialFromInfo();
  if (!Adapter_Read_Status(serial)) return 0;
  if (g_adapterType != 0) {
    char name[protocol::kInfoBoardNameLength + 1];
    CopyText(name, sizeof name, info + protocol::kInfoBoardName, protocol::kInfoBoardNameLength);
    const int digits = info[protocol::kInfoVersionDigits];
    char version[48];
    // The high half of the byte goes before the point and the low half after it: name "AB" with
    // 0x23 gives "AB-2.3".
    std::snprintf(version, sizeof version, "%s-%1.1i.%1.1i", name, digits >> 4, digits & 0x0F);
    std::snprintf(id.versionText, sizeof id.versionText, "%.21s", version);
    CopyText(id.productText, sizeof id.productText, info + protocol::kInfoProductText,
             protocol::kInfoProductTextLength);
    // Adapter_Measure_Target later uses this flag to choose between the auxiliary channel and
    // plain sampling.
    id.auxChannel = info[protocol::kInfoModelByte] == 1 ? 1 : 0;
  } else if (info[protocol::kInfoType0Generation] == 4) {
    std::snprintf(id.productText, sizeof id.productText, "YQD USB programming adapter");
    std::snprintf(id.versionText, sizeof id.versionText, "YQD-1X-4.0");
  } else {
    std::snprintf(id.productText, sizeof id.productText, "unknown");
    std::snprintf(id.versionText, sizeof id.versionText, "unknown");
  }
  id.serial = serial;
  g_adapterInfoBlock =
      Adapter_Make_Info_Block(serial, g_adapterType, info[protocol::kInfoModelByte]);
  return Adapter_Write_Info_Block();
}

int32_t Adapter_Read_Info_Block() {
  ReadInfoBlockCommand().Add();
  const int received = Link_Send_Receive(protocol::kInfoBlockSize + 1, nullptr);
  // The type stays -1 unless a valid block arrives, so a failed read cannot pass for the type
  // detected earlier.
  g_adapterType = -1;
  if (received <= 0) return 0;
  AdapterInfoBlock block;
  for (int i = 0; i < protocol::kInfoBlockSize; ++i) block.bytes[i] = Link_Reply_Byte(1 + i);
  if (!Adapter_Info_Block_Valid(block)) return 0;
  g_adapterInfoBlock = block;
  g_adapterType = block.bytes[4];
  g_adapterIdentity.auxChannel = block.bytes[5] & 1;
  return Adapter_Info_Block_Serial(block);
}

// The index is not range-checked. The block is just prepared in memory; Adapter_Write_Info_Block
// sends it.
void Adapter_Build_Info_Block(int32_t index) {
  const AdapterEntry& e = g_adapterList[index];
  g_adapterInfoBlock = Adapter_Make_Info_Block(e.serial, e.type, e.modelByte);
}

// Newer adapters get no such block and count as success. For the others the block is read back and
// compared byte by byte, so 1 means the adapter's memory really holds it.
int32_t Adapter_Write_Info_Block() {
  if (Link_Is_Newer()) return 1;
  LinkCommand(protocol::ADP_MEM_WRITE)
      .U8(protocol::kInfoBlockSize)
      .U16(protocol::kInfoBlockAddress)
      .Bytes(g_adapterInfoBlock.bytes, protocol::kInfoBlockSize)
      .Add();
  // The write has to leave before the read is queued, so that the reply holds the read's bytes
  // alone.
  Link_Flush(kFlushNow);
  ReadInfoBlockCommand().Add();
  if (Link_Send_Receive(protocol::kInfoBlockSize + 1, nullptr) <= 0) return 0;
  for (int i = 0; i < protocol::kInfoBlockSize; ++i) {
    if (Link_Reply_Byte(1 + i) != g_adapterInfoBlock.bytes[i]) return 0;
  }
  return 1;
}
