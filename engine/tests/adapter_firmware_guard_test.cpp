// The adapter firmware on a real bus: only the maker's files from the
// firmware folder are ever sent, checked before use; the bench's stand-ins
// never are. The bench plays the real adapter here, behind a bus that calls
// itself the real one.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/adapter/adapter.h"
#include "engine/adapter/firmware_supply.h"
#include "engine/link/link.h"
#include "engine/setup/setup_keys.h"
#include "engine/util/errors.h"
#include "platform/usb/bench.h"
#include "protocol/adapter_firmware.h"
#include "sim/adapter/adapter_hardware.h"
#include "sim/bench/bench.h"

namespace {

using Bytes = std::vector<uint8_t>;
using protocol::FirmwareImageDescriptor;
using protocol::OldFirmwareTableId;

// Passes everything to the bench but names itself as the real bus.
class RealBus final : public platform::usb::Backend {
 public:
  // Keeps only a reference, so the wrapped backend must outlive this object.
  explicit RealBus(platform::usb::Backend& inner) : inner_(inner) {}
  const char* Name() const override { return "libusb"; }
  int List(std::vector<platform::usb::DeviceInfo>* devices) override {
    return inner_.List(devices);
  }
  int Open(const platform::usb::DeviceInfo& info,
           std::unique_ptr<platform::usb::Device>* device) override {
    // The device handed out is the inner backend's own, so transfers do not pass through this
    // class.
    return inner_.Open(info, device);
  }

 private:
  platform::usb::Backend& inner_;
};

// An image in the form the bench's boot loader runs (see
// protocol/adapter_firmware.h), with a payload of its own, so that what
// reaches the adapter can only have come from the file.
Bytes MakerImage(const FirmwareImageDescriptor& d) {
  // The layout is little-endian words: magic, id with the version in the upper half, size and load
  // address, then the payload, and last the sum of all words before it. The size has to be a
  // multiple of four for the sum to cover every word.
  Bytes bytes(d.size);
  auto put = [&](size_t at, uint32_t word) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(word >> (8 * i));
  };
  put(0, protocol::kImageMagic);
  put(4, d.imageId | uint32_t{d.version} << 16);
  put(8, d.size);
  put(12, d.loadAddress);
  // Stops four bytes before the end, which are kept for the sum.
  for (size_t at = protocol::kImageHeaderSize; at + 4 < bytes.size(); ++at) {
    bytes[at] = static_cast<uint8_t>(at * 7 + 0x5D);
  }
  // Runs after the header and payload are in place because it adds up both; it wraps at 32 bits.
  uint32_t sum = 0;
  for (size_t at = 0; at + 4 < bytes.size(); at += 4) {
    sum += bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t{bytes[at + 3]} << 24;
  }
  put(bytes.size() - 4, sum);
  return bytes;
}

// A record table as the maker's file holds it: 22 bytes a record.
Bytes TableFile(std::span<const protocol::FirmwareRecord> table) {
  Bytes bytes;
  for (const auto& r : table) {
    // One length byte, four address bytes with the lowest first, one type byte and 16 data bytes
    // make 22. All 16 data bytes are written even when the length is smaller.
    bytes.push_back(r.length);
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(r.address >> (8 * i)));
    bytes.push_back(r.type);
    bytes.insert(bytes.end(), r.data, r.data + 16);
  }
  return bytes;
}

// Stacks two backends, the bench and over it the bus that calls itself real, and gives each run a
// firmware folder of its own. Tests call Start first, then write their files, then OpenOnly,
// because opening can already send the flash image from the folder.
class FirmwareGuard : public ::testing::Test {
 protected:
  void Start(const std::string& benchText) {
    std::string error;
    // A failed ASSERT in here leaves only this function, not the test that called it.
    bench_ = sim::Bench::Parse(benchText, &error);
    ASSERT_TRUE(bench_) << error;
    scopedBench_ = std::make_unique<platform::usb::ScopedBench>(bench_);
    // Has to follow the bench's installation, since it wraps whatever backend is current at that
    // moment.
    realBus_ = std::make_unique<RealBus>(platform::usb::CurrentBackend());
    scopedReal_ = std::make_unique<platform::usb::ScopedBackend>(*realBus_);
    // A writable array, because mkdtemp replaces the six X's in place.
    char folder[] = "/tmp/yqd-firmware-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
    Firmware_Set_Folder(folder_);
    Link_Construct();
    Adapter_Reset_State();
    g_setup.SoCSpeedIndex = 1;
    g_setup.PowerFromPODEnable = 1;
    g_setup.Vcc_in_mV = 3300;
  }
  // Tests that loop over cases call this themselves and the framework calls it once more at the
  // end, so it must bear being run twice: the folder may already be gone and the scoped pointers
  // empty.
  void TearDown() override {
    // Closed while both backends are still installed.
    Link_Close();
    Firmware_Set_Folder("");
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
    if (bench_) {
      for (const auto& b : bench_->Breaches()) ADD_FAILURE() << b.rule << ": " << b.detail;
    }
    // The backends come off in the reverse order of Start, the outer one first.
    scopedReal_.reset();
    scopedBench_.reset();
  }

  void Write(const std::string& name, const Bytes& bytes, mode_t mode = 0644) {
    const std::string path = folder_ + "/" + name;
    // The temporary stream is flushed and closed at the end of this statement, before the mode is
    // set.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    // chmod sets the exact mode; the mode of a newly created file would depend on the umask.
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
  }
  // The maker's images of a hardware version; returns them by file name.
  std::vector<std::pair<std::string, Bytes>> WriteImages(int hwVersion) {
    std::vector<std::pair<std::string, Bytes>> written;
    // The flash set comes before the RAM set, and empty slots are skipped. Tests index the result
    // by this order, so a change here shifts which image they spoil or compare.
    for (auto set : {protocol::FlashImageSet(hwVersion), protocol::RamImageSet(hwVersion)}) {
      for (const auto& d : set) {
        if (!d.data) continue;
        written.emplace_back(Firmware_Image_File_Name(d), MakerImage(d));
        Write(written.back().first, written.back().second);
      }
    }
    return written;
  }
  void OpenOnly() {
    Adapter_Enumerate();
    // Opening succeeds even on an adapter without firmware; the missing firmware shows up only in
    // the check.
    ASSERT_EQ(Adapter_Open_Index(0), 1);
    std::memcpy(g_link.rememberedSerialText, g_link.serialText, sizeof g_link.serialText);
  }
  sim::AdapterHardware& Hardware() { return bench_->adapter(0).Part<sim::AdapterHardware>(); }

  std::shared_ptr<sim::Bench> bench_;
  std::unique_ptr<platform::usb::ScopedBench> scopedBench_;
  std::unique_ptr<RealBus> realBus_;
  std::unique_ptr<platform::usb::ScopedBackend> scopedReal_;
  std::string folder_;
};

TEST_F(FirmwareGuard, WithoutTheMakersFilesNothingIsSentAndTheCheckSaysWhy) {
  Start("adapter serial=20041234 type=8 firmware=none\n");
  ASSERT_FALSE(Firmware_Bus_Is_Simulated());
  OpenOnly();
  sim::BootLoader& boot = *Hardware().boot;
  EXPECT_EQ(Adapter_Check_Firmware(), kErrFirmwareDownload);
  // A direct load is refused as well, not only the one that the check starts.
  EXPECT_EQ(Adapter_Load_Firmware(), 0);
  EXPECT_EQ(boot.erases, 0);
  EXPECT_EQ(boot.flashImage().imageId, 0) << "no stand-in reached the adapter";
  EXPECT_EQ(g_adapterFirmware.confirmed, 0);
  const std::string problem = Firmware_Problem();
  EXPECT_NE(problem.find("maker's firmware"), std::string::npos) << problem;
  EXPECT_NE(problem.find(folder_ + "/yqd-fw-C111-157.bin"), std::string::npos) << problem;
}

TEST_F(FirmwareGuard, TheMakersImagesGoToTheAdapterByteForByte) {
  Start("adapter serial=20041234 type=8 firmware=none\n");
  const auto images = WriteImages(21);
  ASSERT_EQ(images.size(), 3u);
  OpenOnly();
  EXPECT_EQ(Adapter_Check_Firmware(), 1);
  EXPECT_TRUE(Firmware_Problem().empty());
  sim::BootLoader& boot = *Hardware().boot;
  size_t k = 0;
  for (auto set : {protocol::FlashImageSet(21), protocol::RamImageSet(21)}) {
    for (const auto& d : set) {
      // Skips the same empty slots as WriteImages, which keeps k in step with images.
      if (!d.data) continue;
      EXPECT_EQ(boot.Bytes(d.loadAddress, d.size), images[k].second) << images[k].first;
      ++k;
    }
  }
  EXPECT_EQ(g_adapterFirmware.savedId, 0xC111A521A121ull);
}

TEST_F(FirmwareGuard, FilesThatDoNotPassTheirChecksAreRefused) {
  struct Case {
    const char* what;
    int sizeChange;  // bytes added to the file (negative: taken off)
    mode_t mode;
    bool present;
    // A part of the text that Firmware_Problem must contain.
    const char* reason;
  };
  const Case cases[] = {
      {"four bytes short", -4, 0644, true, "bytes where the image has"},
      {"four bytes long", 4, 0644, true, "bytes where the image has"},
      {"group-writable", 0, 0664, true, "others than its owner may write it"},
      {"other-writable", 0, 0646, true, "others than its owner may write it"},
      {"missing", 0, 0644, false, "No such file"},
  };
  for (const Case& c : cases) {
    Start("adapter serial=20060006 type=7 firmware=none\n");
    auto images = WriteImages(17);
    auto& [name, bytes] = images[1];  // the first RAM image
    // A negative change wraps when converted to size_t, so adding -4 still takes four bytes off.
    bytes.resize(bytes.size() + c.sizeChange);
    Write(name, bytes, c.mode);
    if (!c.present) std::filesystem::remove(folder_ + "/" + name);
    OpenOnly();  // puts the maker's flash image in place
    sim::BootLoader& boot = *Hardware().boot;
    // Counted after opening, because the flash image sent there has already caused erases.
    const int erases = boot.erases;
    EXPECT_EQ(Adapter_Check_Firmware(), kErrFirmwareDownload) << c.what;
    EXPECT_EQ(boot.erases, erases) << c.what << ": nothing is sent";
    // One refused RAM image holds back the other too: neither place gets an image.
    EXPECT_EQ(boot.ramImageA().imageId, 0) << c.what;
    EXPECT_EQ(boot.ramImageB().imageId, 0) << c.what;
    const std::string problem = Firmware_Problem();
    EXPECT_NE(problem.find(name), std::string::npos) << c.what << ": " << problem;
    EXPECT_NE(problem.find(c.reason), std::string::npos) << c.what << ": " << problem;
    // Ends this case before the next Start, which makes a new bench and folder; it also reports
    // any breach of the bench's rules.
    TearDown();
  }
}

TEST_F(FirmwareGuard, OlderAdaptersTakeTheMakersRecordTablesChecked) {
  Start("adapter serial=20040004 type=5 firmware=none\n");
  // Replaces the 1 that Start sets, so the configuration-2 table is the one needed.
  g_setup.SoCSpeedIndex = 2;
  for (auto id : {OldFirmwareTableId::kBaseV2Probe, OldFirmwareTableId::kBaseV2,
                  OldFirmwareTableId::kType5Config2}) {
    Write(Firmware_Table_File_Name(id), TableFile(protocol::OldFirmwareTable(id)));
  }
  OpenOnly();
  EXPECT_EQ(Adapter_Check_Firmware(), 1) << Firmware_Problem();
  EXPECT_EQ(Hardware().memory.FirmwareId(), 140);

  // A table whose records do not hold together, or that lacks the header
  // that the check compares, is refused before anything is sent.
  struct Spoil {
    const char* what;
    std::function<void(Bytes&)> spoil;
    const char* reason;
  };
  // Each change trips one check. Taking off 5 bytes leaves a length that 22 does not divide, and
  // taking off 22 removes the end record. Offset 22 is the second record's length, where 17
  // exceeds the 16 data bytes; offset 24 is bits 8 to 15 of its address, so 0x40 moves it to
  // 0x4000 or above. Erasing the first 22 bytes removes the record with the header.
  const Spoil spoils[] = {
      {"cut inside a record", [](Bytes& b) { b.resize(b.size() - 5); }, "22-byte records"},
      {"no end record", [](Bytes& b) { b.resize(b.size() - 22); }, "does not end the table"},
      {"a record of 17 bytes", [](Bytes& b) { b[22] = 17; }, "no data record"},
      {"a record past the memory", [](Bytes& b) { b[22 + 2] = 0x40; }, "no data record"},
      {"no header", [](Bytes& b) { b.erase(b.begin(), b.begin() + 22); }, "firmware header"},
  };
  g_setup.SoCSpeedIndex = 1;  // the configuration-1 table is needed now
  for (const Spoil& s : spoils) {
    Firmware_Set_Folder(folder_);  // forget what was read
    Bytes bytes = TableFile(protocol::OldFirmwareTable(OldFirmwareTableId::kType5Config1));
    s.spoil(bytes);
    Write(Firmware_Table_File_Name(OldFirmwareTableId::kType5Config1), bytes);
    EXPECT_EQ(Adapter_Check_Firmware(), kErrFirmwareDownload) << s.what;
    // The id left by the successful load above shows that the refused table did not replace it.
    EXPECT_EQ(Hardware().memory.FirmwareId(), 140) << s.what << ": the old firmware stays";
    EXPECT_NE(Firmware_Problem().find(s.reason), std::string::npos)
        << s.what << ": " << Firmware_Problem();
  }
}

TEST_F(FirmwareGuard, TheSimulatedBusTakesTheStandInsWhateverTheFolderHolds) {
  Start("adapter serial=20041234 type=8 firmware=none\n");
  scopedReal_.reset();  // back on the bench as itself
  ASSERT_TRUE(Firmware_Bus_Is_Simulated());
  // These files are valid but have a different payload, so the comparison below would fail if one
  // of them were sent.
  const auto images = WriteImages(21);
  OpenOnly();
  EXPECT_EQ(Adapter_Check_Firmware(), 1);
  const auto flash = protocol::FlashImageSet(21)[protocol::kFlashImageSlot];
  EXPECT_EQ(Hardware().boot->Bytes(flash.loadAddress, flash.size),
            Bytes(flash.data, flash.data + flash.size));
}

}  // namespace
