// The library's claim on its adapter: while it holds one, no other holder
// (a second copy of this library, the API library, the program's own
// bus) can open that adapter; unloading the library lets it go. An
// adapter held elsewhere is passed over by the library's own open.
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "debuglib/tests/hil_fixture.h"
#include "platform/usb/usb.h"

namespace {

constexpr int kFirst = 20041234;
constexpr int kSecond = 20045678;

std::string Bin(const char* file) {
  return std::string(YQD_BINARY_DIR) + "/bin/" + file;
}

// Another holder of adapters: opens the adapter of a serial number and
// keeps it until released; Open answers whether it got it.
class Holder {
 public:
  virtual ~Holder() = default;
  virtual bool Open(int serial) = 0;
  virtual void Release() = 0;
};

// A second, separate copy of the debug library (a copy of its file, so
// that the loader maps it apart from the first).
class DebugLibraryCopy final : public Holder {
 public:
  explicit DebugLibraryCopy(const std::filesystem::path& folder) : path_(folder / "copy.so") {
    std::filesystem::copy_file(Hil_Path(), path_,
                               std::filesystem::copy_options::overwrite_existing);
  }
  ~DebugLibraryCopy() override { Release(); }
  bool Open(int serial) override {
    handle_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(handle_, nullptr) << dlerror();
    if (handle_ == nullptr) return false;
    auto* init = reinterpret_cast<decltype(&F_InitYQD)>(dlsym(handle_, "F_InitYQD"));
    return init(std::to_string(serial).c_str()) == 1;
  }
  void Release() override {
    if (handle_ != nullptr) dlclose(handle_);
    handle_ = nullptr;
  }

 private:
  std::filesystem::path path_;
  void* handle_ = nullptr;
};

// The single-target API library: it opens the adapter at a position.
class ApiLibraryHolder final : public Holder {
 public:
  ~ApiLibraryHolder() override { Release(); }
  bool Open(int serial) override {
    handle_ = dlopen(Bin("QuelvaneCC-YQD1.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(handle_, nullptr) << dlerror();
    if (handle_ == nullptr) return false;
    auto* access = reinterpret_cast<int32_t (*)(int32_t)>(dlsym(handle_, "F_Check_YQD_access"));
    // The first adapter sits at position 1, the second at 2.
    return access(serial == kFirst ? 1 : 2) == serial;
  }
  void Release() override {
    if (handle_ != nullptr) dlclose(handle_);
    handle_ = nullptr;
  }

 private:
  void* handle_ = nullptr;
};

// The program's own USB access.
class BusHolder final : public Holder {
 public:
  bool Open(int serial) override {
    platform::usb::Backend& bus = platform::usb::CurrentBackend();
    std::vector<platform::usb::DeviceInfo> devices;
    if (bus.List(&devices) != 0) return false;
    for (const auto& info : devices) {
      if (info.serial.rfind(std::to_string(serial), 0) == 0) {
        return bus.Open(info, &device_) == 0 && device_ != nullptr;
      }
    }
    return false;
  }
  void Release() override { device_.reset(); }

 private:
  std::unique_ptr<platform::usb::Device> device_;
};

struct HolderCase {
  const char* name;
  std::function<std::unique_ptr<Holder>(const std::filesystem::path&)> make;
};

void PrintTo(const HolderCase& c, std::ostream* os) {
  *os << c.name;
}

class Claim : public HilBench, public ::testing::WithParamInterface<HolderCase> {
 protected:
  void SetUp() override {
    HilBench::SetUp();
    folder_ = std::filesystem::path(YQD_BINARY_DIR) / "scratch" /
              ("debuglib_claim_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder_);
    AddTarget({.chip = "CC2530F256", .model = 4, .serial = kFirst});
  }
  void TearDown() override {
    HilBench::TearDown();
    std::filesystem::remove_all(folder_);
  }
  std::filesystem::path folder_;
};

// The library holds the adapter: the other holder is refused until the
// library is unloaded, and then gets it.
TEST_P(Claim, UnloadingTheLibraryReleasesItsAdapter) {
  LoadLibrary();
  OpenAndIdentify("");
  std::unique_ptr<Holder> other = GetParam().make(folder_);
  EXPECT_FALSE(other->Open(kFirst));
  other->Release();
  // Still held, and still driven by the library.
  char byte = 0;
  EXPECT_EQ(hil_.F_read_flash_memory(0, &byte, 1), 1);

  hil_.Unload();
  EXPECT_TRUE(other->Open(kFirst));
  other->Release();
}

// Another holder has the first adapter: the library's open passes it
// over, takes the second when any adapter will do, and answers that the
// held one is not to be had when asked for by number.
TEST_P(Claim, AnAdapterHeldElsewhereIsPassedOver) {
  AddTarget({.chip = "CC2430F128", .model = 4, .serial = kSecond});
  std::unique_ptr<Holder> other = GetParam().make(folder_);
  ASSERT_TRUE(other->Open(kFirst));
  const int heard = bench_->adapter(0).counters().transfersOut;
  LoadLibrary();
  EXPECT_EQ(hil_.F_InitYQD(std::to_string(kFirst).c_str()), 2);
  ASSERT_EQ(hil_.F_InitYQD("*"), 1);
  ASSERT_EQ(hil_.F_set_Vcc(3300), 1);
  TargetDeviceInfo info{};
  ASSERT_EQ(hil_.F_get_target_device(&info), 1);
  EXPECT_EQ(info.chipId, 0x85);  // the second adapter's CC2430
  EXPECT_EQ(bench_->adapter(0).counters().transfersOut, heard);
  hil_.Unload();
  other->Release();
}

// The only adapter is held: nothing to open.
TEST_P(Claim, TheOnlyAdapterHeldElsewhereLeavesNothingToOpen) {
  std::unique_ptr<Holder> other = GetParam().make(folder_);
  ASSERT_TRUE(other->Open(kFirst));
  LoadLibrary();
  EXPECT_EQ(hil_.F_InitYQD("*"), 0);
  EXPECT_EQ(hil_.F_HaltCPU(), 0);
  hil_.Unload();
  other->Release();
}

INSTANTIATE_TEST_SUITE_P(
    Holders, Claim,
    ::testing::Values(HolderCase{"DebugLibraryCopy",
                                 [](const std::filesystem::path& f) -> std::unique_ptr<Holder> {
                                   return std::make_unique<DebugLibraryCopy>(f);
                                 }},
                      HolderCase{"ApiLibrary",
                                 [](const std::filesystem::path&) -> std::unique_ptr<Holder> {
                                   return std::make_unique<ApiLibraryHolder>();
                                 }},
                      HolderCase{"Bus",
                                 [](const std::filesystem::path&) -> std::unique_ptr<Holder> {
                                   return std::make_unique<BusHolder>();
                                 }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
