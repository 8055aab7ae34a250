#include "engine/adapter/firmware_supply.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/os/folders.h"
#include "platform/usb/usb.h"

namespace {

using protocol::FirmwareImageDescriptor;
using protocol::FirmwareRecord;

constexpr size_t kRecordBytes = 22;  // length, address (4), type, 16 data bytes
// This limit of 1 MiB is applied before the buffer is sized, so a huge file cannot cause a huge
// allocation.
constexpr size_t kFileMax = size_t{1} << 20;
// Valid adapter addresses run from 0 to 0x3FFF.
constexpr uint32_t kAdapterMemorySize = 0x4000;

using ImageSet = std::array<FirmwareImageDescriptor, protocol::kImageSetSize>;

// What was read from the maker's files. Entries are never changed once
// made, so what a load holds stays valid while it sends.
struct Supply {
  // Guards all the fields below; helpers that take a Supply expect the caller to hold it.
  std::mutex mutex;
  std::string folder;                                         // empty: the program folder
  // Map entries do not move when others are added, so pointers into these vectors survive later
  // insertions.
  std::map<std::string, std::vector<FirmwareRecord>> tables;  // by path
  std::map<std::string, std::vector<uint8_t>> images;         // by path
  // The key is the address of a set's first descriptor, not its content, so a set must keep its
  // address between requests.
  std::map<const FirmwareImageDescriptor*, ImageSet> sets;    // by stand-in set
  std::string problem;
};

Supply& TheSupply() {
  static Supply supply;
  return supply;
}

// The caller must hold the mutex. It is not recursive, so calling Firmware_Folder() from inside a
// request would lock it twice.
std::string FolderLocked(const Supply& s) {
  return s.folder.empty() ? platform::os::ProgramFolder() : s.folder;
}

// Reads a file that only its owner may write; false with the reason in
// `why` otherwise.
bool ReadOwnFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* why) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    *why = std::strerror(errno);
    return false;
  }
  // The checks use the open descriptor and not the path, so they concern the very file that is
  // read, even if the path is replaced meanwhile.
  struct stat st {};
  bool ok = fstat(fd, &st) == 0;
  if (!ok) {
    *why = std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    *why = "not a plain file";
    ok = false;
  } else if (st.st_uid != geteuid() && st.st_uid != 0) {
    *why = "it belongs to another user";
    ok = false;
  } else if (st.st_mode & (S_IWGRP | S_IWOTH)) {
    *why = "others than its owner may write it";
    ok = false;
  } else if (static_cast<size_t>(st.st_size) > kFileMax) {
    *why = "far too large";
    ok = false;
  }
  if (ok) {
    bytes->resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < bytes->size()) {
      const ssize_t got = read(fd, bytes->data() + done, bytes->size() - done);
      // An interrupted read is repeated. End of file or another error ends the loop, and the byte
      // count below then reveals a short read.
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      done += static_cast<size_t>(got);
    }
    if (done != bytes->size()) {
      *why = "it could not be read whole";
      ok = false;
    }
  }
  close(fd);
  return ok;
}

// Turns raw bytes into records and refuses the whole table at the first bad one. `records` may
// then hold the part parsed so far, so callers must use it only on true.
bool ParseTable(const std::vector<uint8_t>& bytes, uint32_t headerAddress, int headerSize,
                std::vector<FirmwareRecord>* records, std::string* why) {
  if (bytes.size() < kRecordBytes || bytes.size() % kRecordBytes != 0) {
    *why = std::to_string(bytes.size()) + " bytes, not a whole number of 22-byte records";
    return false;
  }
  const size_t n = bytes.size() / kRecordBytes;
  records->clear();
  uint32_t header = 0;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* b = bytes.data() + kRecordBytes * i;
    FirmwareRecord r{};
    r.length = b[0];
    // The address is little-endian: bytes 34 12 00 00 give 0x1234. The top byte is widened to
    // unsigned first, so shifting it by 24 cannot reach a sign bit.
    r.address = b[1] | b[2] << 8 | b[3] << 16 | uint32_t{b[4]} << 24;
    r.type = b[5];
    std::memcpy(r.data, b + 6, sizeof r.data);
    const bool last = i + 1 == n;
    // Length 0 must occur on the last record and nowhere else, because whoever sends the table
    // gets a bare pointer and has just this record to find the end.
    if (last != (r.length == 0)) {
      *why = last ? "its last record does not end the table" : "a record ends the table early";
      return false;
    }
    // Testing length and address before their sum keeps the sum from wrapping. Address 0x3FF8 with
    // length 8 ends exactly at 0x4000 and passes; length 9 is refused.
    if (!last && (r.length > 16 || r.type != 0 || r.address >= kAdapterMemorySize ||
                  r.address + r.length > kAdapterMemorySize)) {
      *why = "record " + std::to_string(i) + " is no data record within the adapter memory";
      return false;
    }
    // Bit k is set once some record covers header byte k, so the header may be spread over several
    // records. A 4-byte header is complete at 0xF; headerSize must stay below 32 for the shifts.
    for (int k = 0; k < headerSize && !last; ++k) {
      if (headerAddress + k >= r.address && headerAddress + k < r.address + r.length) {
        header |= 1u << k;
      }
    }
    records->push_back(r);
  }
  if (headerSize > 0 && header != (1u << headerSize) - 1) {
    *why =
        "it does not hold the firmware header at adapter address " + std::to_string(headerAddress);
    return false;
  }
  return true;
}

// Called with the mutex held. The text stays until a later request succeeds or the folder is set.
void SetProblem(Supply& s, const std::string& path, const std::string& why) {
  s.problem = "The adapter needs its maker's firmware, and " + path + " cannot be used (" + why +
              "). This program's own firmware is made for the simulated bench and is never sent "
              "to a real adapter.";
}

}  // namespace

bool Firmware_Bus_Is_Simulated() {
  const char* name = platform::usb::CurrentBackend().Name();
  return std::strcmp(name, "bench") == 0 || std::strcmp(name, "scripted") == 0;
}

// Clearing the maps frees the data behind pointers and spans returned earlier, so no load may
// still be using them.
void Firmware_Set_Folder(const std::string& folder) {
  Supply& s = TheSupply();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.folder = folder;
  s.tables.clear();
  s.images.clear();
  s.sets.clear();
  s.problem.clear();
}

std::string Firmware_Folder() {
  Supply& s = TheSupply();
  std::lock_guard<std::mutex> lock(s.mutex);
  return FolderLocked(s);
}

std::string Firmware_Image_File_Name(const FirmwareImageDescriptor& d) {
  char name[40];
  std::snprintf(name, sizeof name, "yqd-fw-%04X-%03X.bin", d.imageId, d.version);
  return name;
}

std::string Firmware_Problem() {
  Supply& s = TheSupply();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.problem;
}

// Returns the table for one load, or nullptr with the reason kept for Firmware_Problem(). The
// mutex is held throughout, so two requests cannot read the same file at once.
const FirmwareRecord* Firmware_Supply_Table(std::span<const FirmwareRecord> standIn,
                                            const std::string& fileName, uint32_t headerAddress,
                                            int headerSize) {
  Supply& s = TheSupply();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (Firmware_Bus_Is_Simulated()) {
    s.problem.clear();
    return standIn.empty() ? nullptr : standIn.data();
  }
  const std::string path = FolderLocked(s) + "/" + fileName;
  auto found = s.tables.find(path);
  // Just tables that passed the checks are cached. After a failure the next request tries the file
  // again, so a file put in place later is found without a restart.
  if (found == s.tables.end()) {
    std::vector<uint8_t> bytes;
    std::vector<FirmwareRecord> records;
    std::string why;
    if (!ReadOwnFile(path, &bytes, &why) ||
        !ParseTable(bytes, headerAddress, headerSize, &records, &why)) {
      SetProblem(s, path, why);
      return nullptr;
    }
    found = s.tables.emplace(path, std::move(records)).first;
  }
  s.problem.clear();
  return found->second.data();
}

// All or nothing: one unusable file gives an empty span, and the set is not stored. Images already
// read stay cached for the next attempt.
std::span<const FirmwareImageDescriptor> Firmware_Supply_Images(
    std::span<const FirmwareImageDescriptor> standIns) {
  Supply& s = TheSupply();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (Firmware_Bus_Is_Simulated() || standIns.empty()) {
    s.problem.clear();
    return standIns;
  }
  if (auto known = s.sets.find(standIns.data()); known != s.sets.end()) {
    s.problem.clear();
    return std::span<const FirmwareImageDescriptor>(known->second.data(), standIns.size());
  }
  ImageSet set{};
  for (size_t i = 0; i < standIns.size() && i < set.size(); ++i) {
    set[i] = standIns[i];
    // A descriptor without data keeps its copied fields and needs no file.
    if (!standIns[i].data || standIns[i].size == 0) continue;
    const std::string path = FolderLocked(s) + "/" + Firmware_Image_File_Name(standIns[i]);
    auto found = s.images.find(path);
    if (found == s.images.end()) {
      std::vector<uint8_t> bytes;
      std::string why;
      if (!ReadOwnFile(path, &bytes, &why)) {
        SetProblem(s, path, why);
        return {};
      }
      if (bytes.size() != standIns[i].size) {
        SetProblem(s, path,
                   std::to_string(bytes.size()) + " bytes where the image has " +
                       std::to_string(standIns[i].size));
        return {};
      }
      found = s.images.emplace(path, std::move(bytes)).first;
    }
    set[i].data = found->second.data();
  }
  // The span must refer to the copy inside the map, because the local `set` ends with this call.
  const ImageSet& kept = s.sets.emplace(standIns.data(), set).first->second;
  s.problem.clear();
  return std::span<const FirmwareImageDescriptor>(kept.data(), standIns.size());
}

// ---- The programmer's firmware ----

std::string Firmware_Table_File_Name(protocol::OldFirmwareTableId id) {
  using protocol::OldFirmwareTableId;
  // A value outside the listed ones falls through to an empty name.
  switch (id) {
    case OldFirmwareTableId::kBaseV1:
      return "yqd-table-base-1.bin";
    case OldFirmwareTableId::kBaseV2Probe:
      return "yqd-table-base-2-probe.bin";
    case OldFirmwareTableId::kBaseV2:
      return "yqd-table-base-2.bin";
    case OldFirmwareTableId::kType4Config2:
      return "yqd-table-type4-config2.bin";
    case OldFirmwareTableId::kType4Config1:
      return "yqd-table-type4-config1.bin";
    case OldFirmwareTableId::kType5Config2:
      return "yqd-table-type5-config2.bin";
    case OldFirmwareTableId::kType5Config1:
      return "yqd-table-type5-config1.bin";
    case OldFirmwareTableId::kType6Config2:
      return "yqd-table-type6-config2.bin";
    case OldFirmwareTableId::kType6Config1:
      return "yqd-table-type6-config1.bin";
  }
  return {};
}

const FirmwareRecord* Firmware_Old_Table(protocol::OldFirmwareTableId id) {
  // A configuration table carries the header that the firmware check
  // compares with the adapter's memory.
  const bool configuration = protocol::OldFirmwareId(id) != 0;
  // Tables whose firmware id is 0 pass a header size of 0, which switches off the header test in
  // ParseTable.
  return Firmware_Supply_Table(protocol::OldFirmwareTable(id), Firmware_Table_File_Name(id),
                               protocol::kOldFirmwareHeaderAddress,
                               configuration ? protocol::kOldFirmwareHeaderSize : 0);
}

std::span<const FirmwareImageDescriptor> Firmware_Flash_Set(int hwVersion) {
  return Firmware_Supply_Images(protocol::FlashImageSet(hwVersion));
}

std::span<const FirmwareImageDescriptor> Firmware_Ram_Set(int hwVersion) {
  return Firmware_Supply_Images(protocol::RamImageSet(hwVersion));
}
