// The library's adapter on the bench: positions 1 to 64, identity, the
// firmware load at F_Initialization, the supply measurement, and an adapter
// that another copy holds.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "apilib/tests/api_library.h"
#include "engine/adapter/adapter.h"
#include "engine/link/link.h"
#include "engine/link/link_profile.h"
#include "platform/usb/bench.h"
#include "sim/adapter/adapter_hardware.h"
#include "sim/bench/bench.h"

namespace {

using platform::usb::ScopedBench;

std::shared_ptr<sim::Bench> Parse(const std::string& text) {
  std::string error;
  auto bench = sim::Bench::Parse(text, &error);
  EXPECT_TRUE(bench) << error;
  return bench;
}

// Counts what reaches the bus, and passes it on.
class CountingBackend final : public platform::usb::Backend {
 public:
  explicit CountingBackend(platform::usb::Backend& inner) : inner_(inner) {}
  const char* Name() const override { return inner_.Name(); }
  int List(std::vector<platform::usb::DeviceInfo>* devices) override {
    ++calls;
    return inner_.List(devices);
  }
  int Open(const platform::usb::DeviceInfo& info,
           std::unique_ptr<platform::usb::Device>* device) override {
    ++calls;
    opened.push_back(info.position);
    return inner_.Open(info, device);
  }
  int calls = 0;
  std::vector<std::string> opened;  // positions asked for

 private:
  platform::usb::Backend& inner_;
};

int32_t Access(const ApiLibrary& lib, int32_t n) {
  return lib.Call<int32_t, int32_t>("F_Check_YQD_access", n);
}

const char* const kTwoAdapters =
    "adapter serial=20040017 type=4 vtarget=3300\n"
    "adapter serial=20040018 type=5 hw=2 vtarget=2500 aux=1\n";

TEST(Connection, PositionsOneToSixtyFourAndNothingElse) {
  ScopedBench scoped(Parse(kTwoAdapters));
  CountingBackend counting(platform::usb::CurrentBackend());
  platform::usb::ScopedBackend scopedCounting(counting);
  ApiLibrary lib(Bin_Path(kSingleBuild.file));
  ASSERT_NE(lib.handle(), nullptr) << dlerror();
  for (const int32_t n : {0, -1, 65, 1000}) {
    EXPECT_EQ(Access(lib, n), 0) << n;
  }
  EXPECT_EQ(counting.calls, 0) << "a position out of range reached the bus";
  EXPECT_EQ(Access(lib, 3), 0);  // no adapter there
  EXPECT_EQ(Access(lib, 64), 0);
  EXPECT_GT(counting.calls, 0);
  EXPECT_TRUE(scoped.bench().Breaches().empty());
}

TEST(Connection, BothGenerationsAreIdentifiedAndInitialised) {
  struct Case {
    const ApiBuild* build;
    const char* bench;
    int32_t position;
    int32_t serial;
  };
  const Case cases[] = {
      {&kSingleBuild, kTwoAdapters, 1, 20040017},
      {&kSingleBuild, kTwoAdapters, 2, 20040018},
      {&kGangBuild, "adapter serial=20040019 type=5 hw=2\n", 1, 20040019},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.build->file) + " position " + std::to_string(c.position));
    ScopedBench scoped(Parse(c.bench));
    ApiLibrary lib(Bin_Path(c.build->file));
    ASSERT_NE(lib.handle(), nullptr) << dlerror();
    EXPECT_EQ(Access(lib, c.position), c.serial);
    EXPECT_EQ(lib.Call<int32_t>("F_Get_YQD_SN"), c.serial);
    lib.Report();
    EXPECT_EQ(lib.Call<int32_t>("F_Initialization"), 1);
    const std::string report = lib.Report();
    EXPECT_NE(report.find("Connecting Programming Adapter ......\t done\r\n\r\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("Adapter SN: " + std::to_string(c.serial) + "\r\n"), std::string::npos)
        << report;
    EXPECT_EQ(lib.Call<int32_t>("F_Get_YQD_SN"), c.serial);
    EXPECT_TRUE(scoped.bench().Breaches().empty());
  }
}

TEST(Connection, TheFirstGenerationGangAdapterTakesOnlyTheGangFirmware) {
  // Hardware version 1, type 3: identified by both builds; the gang build
  // loads its one table (id 129), the single build has none for it.
  struct Case {
    const ApiBuild* build;
    int32_t result;
  };
  const Case cases[] = {{&kGangBuild, 1}, {&kSingleBuild, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.build->file);
    ScopedBench scoped(Parse("adapter serial=20040021 type=3\n"));
    ApiLibrary lib(Bin_Path(c.build->file));
    ASSERT_NE(lib.handle(), nullptr) << dlerror();
    EXPECT_EQ(Access(lib, 1), 20040021);
    EXPECT_EQ(lib.Call<int32_t>("F_Get_YQD_SN"), 20040021);
    EXPECT_EQ(lib.Call<int32_t>("F_Initialization"), c.result);
    const uint8_t id = scoped.bench().adapter(0).WithPart<sim::AdapterHardware>(
        [](sim::AdapterHardware& hw) { return hw.memory.FirmwareId(); });
    if (c.result == 1) {
      EXPECT_EQ(id, 129);
    }
    EXPECT_TRUE(scoped.bench().Breaches().empty());
  }
}

TEST(Connection, AnAdapterThatKeepsNoFirmwareFailsTheInitialisation) {
  // A defective cell in the adapter's memory, inside the configuration
  // table's code: the adapter never reports the firmware it was given.
  ScopedBench scoped(Parse("adapter serial=20040017 type=4 hw=1\n"));
  scoped.bench().adapter(0).WithPart<sim::AdapterHardware>(
      [](sim::AdapterHardware& hw) { hw.memory.stuckAddress = 320; });
  ApiLibrary lib(Bin_Path(kSingleBuild.file));
  ASSERT_NE(lib.handle(), nullptr) << dlerror();
  EXPECT_EQ(lib.Call<int32_t>("F_Initialization"), 4);
  const std::string report = lib.Report();
  EXPECT_NE(report.find("Connecting Programming Adapter ......\t failed\r\n\r\n"),
            std::string::npos)
      << report;
  EXPECT_EQ(report.find("Adapter SN"), std::string::npos) << report;
}

TEST(Connection, AnAdapterHeldByAnotherCopyIsBusyAndItsRunGoesOn) {
  ScopedBench scoped(Parse(kTwoAdapters));
  ApiLibrary first(Bin_Path("TervanxCC-YQD.so"));
  ApiLibrary second(Bin_Path("TervanxCC-YQD1.so"));
  ASSERT_NE(first.handle(), nullptr) << dlerror();
  ASSERT_NE(second.handle(), nullptr) << dlerror();
  // The single build's load would suit a type-4 adapter; the gang build
  // identifies it all the same.
  EXPECT_EQ(Access(first, 1), 20040017);
  const int32_t vccBefore = first.Call<int32_t>("F_Get_Targets_Vcc");

  EXPECT_EQ(Access(second, 1), 0);
  EXPECT_EQ(second.Call<int32_t>("F_Get_YQD_SN"), 0);
  EXPECT_EQ(second.Call<int32_t>("F_Initialization"), 4);
  EXPECT_EQ(Access(second, 2), 20040018);

  // The holder was not reset, reloaded or rewritten meanwhile.
  EXPECT_EQ(first.Call<int32_t>("F_Get_YQD_SN"), 20040017);
  EXPECT_EQ(first.Call<int32_t>("F_Get_Targets_Vcc"), vccBefore);
  EXPECT_TRUE(scoped.bench().Breaches().empty());

  // Unloading gives the adapter back.
  first.Close();
  EXPECT_FALSE(scoped.bench().adapter(0).Claimed());
  EXPECT_EQ(Access(second, 1), 20040017);
  // F_Close_All of the gang build lets it go too; the single build's keeps
  // it until the copy is unloaded.
  EXPECT_EQ(second.Call<int32_t>("F_Close_All"), 1);
  EXPECT_FALSE(scoped.bench().adapter(0).Claimed());
  ApiLibrary single(Bin_Path(kSingleBuild.file));
  EXPECT_EQ(Access(single, 1), 20040017);
  EXPECT_EQ(single.Call<int32_t>("F_Close_All"), 1);
  EXPECT_TRUE(scoped.bench().adapter(0).Claimed());
  single.Close();
  EXPECT_FALSE(scoped.bench().adapter(0).Claimed());
}

TEST(Connection, TheSupplyIsMeasuredOnBothChannels) {
  struct Case {
    int32_t position;
    int32_t millivolts;
  };
  const Case cases[] = {{1, 3300}, {2, 2500}};  // by samples, by the auxiliary channel
  ScopedBench scoped(Parse(kTwoAdapters));
  for (const Case& c : cases) {
    ApiLibrary lib(Bin_Path(kSingleBuild.file));
    ASSERT_EQ(Access(lib, c.position), 20040016 + c.position);
    const int32_t vcc = lib.Call<int32_t>("F_Get_Targets_Vcc");
    EXPECT_NEAR(vcc, c.millivolts, 60) << c.position;
  }
  EXPECT_TRUE(scoped.bench().Breaches().empty());
}

TEST(Connection, ALostReplyOrNoAdapterGivesNoSupply) {
  ScopedBench scoped(Parse(kTwoAdapters));
  ApiLibrary lib(Bin_Path(kSingleBuild.file));
  EXPECT_EQ(lib.Call<int32_t>("F_Get_Targets_Vcc"), -1);  // nothing open
  ASSERT_EQ(Access(lib, 1), 20040017);
  sim::AdapterFaults faults;
  faults.lostReplies = 1;
  scoped.bench().adapter(0).SetFaults(faults);
  EXPECT_EQ(lib.Call<int32_t>("F_Get_Targets_Vcc"), -1);
  EXPECT_NEAR(lib.Call<int32_t>("F_Get_Targets_Vcc"), 3300, 60);
}

// A program in a folder of its own, on the bench that YQD_SIM names,
// initialises the library with the config.ini beside it.
TEST(Connection, ADriverProgramOnTheBenchIsConnectedWithItsConfigIni) {
  const std::filesystem::path dir = std::filesystem::path(YQD_BINARY_DIR) / "scratch" /
                                    ("apilib_connect_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "bench.txt", std::ios::binary)
      << "adapter serial=20040017 type=4\r\nadapter serial=20040018 type=5\r\n";
  std::ofstream(dir / "config.ini", std::ios::binary) << "VerifyModeIndex 1\r\nVccIndex 2\r\n";
  std::filesystem::copy_file(std::string(YQD_BINARY_DIR) + "/tests/apilib_init_driver",
                             dir / "driver", std::filesystem::copy_options::overwrite_existing);
  for (const ApiBuild* build : {&kSingleBuild, &kGangBuild}) {
    const std::string command = "YQD_SIM=" + (dir / "bench.txt").string() + " " +
                                (dir / "driver").string() + " " + Bin_Path(build->file) + " 15 19";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buf[4096];
      size_t n = 0;
      while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
      pclose(pipe);
    }
    // The gang build loads its own firmware into the same type-5 adapter
    // as well; position 1 is the type-4 adapter, which only the single
    // build takes.
    const bool single = !build->gang;
    EXPECT_NE(out.find(single ? "result 1\n" : "result 4\n"), std::string::npos) << out;
    EXPECT_NE(out.find("15 1\n19 2\n"), std::string::npos) << out;
    if (single) {
      EXPECT_NE(out.find("Adapter SN: 20040017\r\n"), std::string::npos) << out;
    }
  }
  std::filesystem::remove_all(dir);
}

// A program's own engine enumerates the bus while a library copy holds an
// adapter: that adapter counts as absent and hears nothing.
TEST(Connection, AnEnumerationPassesOverTheAdapterACopyHolds) {
  ScopedBench scoped(Parse(kTwoAdapters));
  ApiLibrary lib(Bin_Path(kSingleBuild.file));
  ASSERT_EQ(Access(lib, 1), 20040017);
  ASSERT_EQ(lib.Call<int32_t>("F_Initialization"), 1);
  const int held = scoped.bench().adapter(0).counters().transfersOut;

  Link_Construct();
  Adapter_Reset_State();
  EXPECT_EQ(Adapter_Enumerate(), 1);
  EXPECT_EQ(g_adapterList[0].present, 0);
  EXPECT_EQ(g_adapterList[1].present, 1);
  EXPECT_EQ(g_adapterList[1].serial, 20040018);
  Link_Close();

  EXPECT_EQ(scoped.bench().adapter(0).counters().transfersOut, held);
  EXPECT_EQ(lib.Call<int32_t>("F_Get_YQD_SN"), 20040017);
  EXPECT_NEAR(lib.Call<int32_t>("F_Get_Targets_Vcc"), 3300, 60);
  EXPECT_TRUE(scoped.bench().Breaches().empty());
}

// The longest word read an older adapter can answer: the library's link
// asks for no more than fits 16 packets, at every count.
TEST(Connection, WordReadsOfTheLibraryFitAnOlderAdaptersReply) {
  ScopedBench scoped(Parse("adapter serial=20040017 type=4\n"));
  std::vector<uint8_t> result;
  for (int i = 0; i < 1100; ++i) result.push_back(static_cast<uint8_t>(i * 7 + 3));
  Link_Construct();
  g_link.profile = Link_Library_Profile();
  ASSERT_EQ(Link_Open_Adapter(-1), 1);
  ASSERT_EQ(Link_Open_Adapter(0), 1);
  g_link.hwVersion = 2;
  for (const int count : {31, 250, 505, 508, 512}) {
    scoped.bench().adapter(0).SetResult(result);
    std::vector<uint16_t> words(512, 0);
    EXPECT_EQ(Link_Read_Words(0, count, words.data()), 1) << count;
    const int got = std::min(count, 508);
    EXPECT_EQ(words[got - 1], (result[2 * got - 2] << 8) | result[2 * got - 1]) << count;
  }
  Link_Close();
  g_link.profile = LinkProfile{};
  EXPECT_TRUE(scoped.bench().Breaches().empty());
}

// A copy's first open touches no other adapter on the way: copies that
// start side by side never find each other's adapter claimed.
TEST(Connection, AFirstOpenClaimsOnlyThePositionAskedFor) {
  ScopedBench scoped(Parse(kTwoAdapters));
  CountingBackend counting(platform::usb::CurrentBackend());
  platform::usb::ScopedBackend scopedCounting(counting);
  ApiLibrary lib(Bin_Path(kSingleBuild.file));
  ASSERT_EQ(Access(lib, 2), 20040018);
  ASSERT_FALSE(counting.opened.empty());
  for (const std::string& position : counting.opened) EXPECT_EQ(position, "1-2");
  EXPECT_FALSE(scoped.bench().adapter(0).Claimed());
}

}  // namespace
