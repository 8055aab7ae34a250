// Code files exchanged with an independent tool (srec_cat of the srecord
// package): files it writes are read into exactly the bytes it was given,
// and files written here are equal, byte for byte and address for address,
// to what it makes of the same data (compared by srec_cmp).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/code/code_file.h"
#include "engine/device/device_table.h"
#include "engine/setup/setup_keys.h"

// POSIX leaves this declaration to the program. posix_spawnp takes the environment as an explicit
// argument, so the tool runs with the one this test was started with.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Runs a tool from PATH with an argument list (no shell), its output
// discarded; the exit status, or -1 when it could not run.
int RunTool(const std::vector<std::string>& argv) {
  // argv must hold at least the tool's name, since args[0] is what gets looked up. The pointers in
  // args borrow the strings of argv, which outlive the call, and the closing nullptr ends the
  // list. A tool that is not found shows up either as a nonzero rc or as a child that exits with
  // 127, depending on the platform, so callers compare with 0 only. A child ended by a signal
  // gives -1.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The expected contents of an address space. data counts only where defined is 1; the 0xFF
// elsewhere is never compared.
struct Image {
  std::vector<uint8_t> data = std::vector<uint8_t>(kImageSize, 0xFF);
  std::vector<uint8_t> defined = std::vector<uint8_t>(kImageSize, 0);

  // Clips at the end of the space, so a start near the top gives a shorter run and a start beyond
  // it gives none. Each stored byte takes one draw from rng, and a run that overlaps an earlier
  // one replaces its bytes.
  void Fill(int32_t first, int32_t count, std::mt19937& rng) {
    for (int32_t a = first; a < first + count && a < kImageSize; ++a) {
      data[a] = static_cast<uint8_t>(rng());
      defined[a] = 1;
    }
  }
};

// toolArgs[0] must be the bare format name, because RoundTrip also passes it to srec_cmp as the
// input format of both files. Options that shape the output only come after it.
struct Format {
  const char* name;
  std::vector<std::string> toolArgs;  // srec_cat's output format
  int32_t type;
  const char* ext;
};

const std::vector<Format>& Formats() {
  // The -obs values give the longest records: an Intel HEX record holds up to 255 data bytes,
  // while an S3 record's count of 255 also covers 4 address bytes and the checksum, which leaves
  // 250.
  static const std::vector<Format> formats = {
      {"intel", {"-intel"}, kCodeFileIntelHex, "hex"},
      {"intel-255", {"-intel", "-obs=255"}, kCodeFileIntelHex, "hex"},
      {"motorola", {"-motorola"}, kCodeFileSrec, "s28"},
      {"motorola-s3", {"-motorola", "--address-length=4", "-obs=250"}, kCodeFileSrec, "s37"},
      {"ti-txt", {"-ti-txt"}, kCodeFileTiTxt, "txt"},
  };
  return formats;
}

class CodeFileInterop : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip returns from SetUp before dir_ is set, but TearDown still runs, hence its check for
    // an empty path.
    if (RunTool({"srec_cat", "--version"}) != 0) GTEST_SKIP() << "srec_cat is not installed";
    Setup_Reset_Defaults();
    g_setup.SelectedProcessorIndex = 26;
    Devtable_Select();
    dir_ = fs::path(YQD_BINARY_DIR) / "code_interop" /
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // A failed run leaves its files in place, so they are cleared before the next one.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    Setup_Reset_Defaults();
    Code_Clear_Main_Image();
    if (!HasFailure() && !dir_.empty()) fs::remove_all(dir_);
  }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  // The srec_cat inputs of an image: one binary file per run of defined bytes.
  std::vector<std::string> ToolInputs(const Image& image) {
    // A raw binary file carries neither addresses nor gaps, so each run becomes its own file with
    // its own offset. Bytes defined at 0x100 to 0x1FF give first = 0x100 and a = 0x200, thus 256
    // bytes at offset 0x100. Numbering restarts at run0.bin on each call, so a second call in the
    // same test overwrites the files of the first; use up the returned list before that.
    std::vector<std::string> args;
    int32_t a = 0;
    int k = 0;
    while (a < kImageSize) {
      if (!image.defined[a]) {
        ++a;
        continue;
      }
      int32_t first = a;
      while (a < kImageSize && image.defined[a]) ++a;
      std::string bin = Path("run" + std::to_string(k++) + ".bin");
      std::FILE* f = std::fopen(bin.c_str(), "wb");
      // ASSERT_NE would need a function returning void, so the failure is recorded and the loop is
      // left by hand.
      EXPECT_NE(f, nullptr);
      if (f == nullptr) break;
      std::fwrite(image.data.data() + first, 1, static_cast<size_t>(a - first), f);
      std::fclose(f);
      char offset[16];
      std::snprintf(offset, sizeof offset, "0x%X", static_cast<unsigned>(first));
      args.insert(args.end(), {bin, "-binary", "-offset", offset});
    }
    return args;
  }

  // The tool's file of `inputs` in `format`.
  std::string ToolFile(const std::vector<std::string>& inputs, const Format& format,
                       const std::string& prefix) {
    std::string path = Path(prefix + format.name + "." + format.ext);
    std::vector<std::string> cat = {"srec_cat"};
    cat.insert(cat.end(), inputs.begin(), inputs.end());
    cat.push_back("-o");
    cat.push_back(path);
    cat.insert(cat.end(), format.toolArgs.begin(), format.toolArgs.end());
    EXPECT_EQ(RunTool(cat), 0) << path;
    return path;
  }

  static void ExpectMainImage(const Image& want) {
    // Stops after five differences, so that a shifted image does not print a line for each
    // address. Data is compared only where a byte is wanted.
    int32_t wrong = 0;
    for (int32_t a = 0; a < kImageSize && wrong < 5; ++a) {
      if (g_code.image.defined[a] != want.defined[a] ||
          (want.defined[a] && g_code.image.data[a] != want.data[a])) {
        ADD_FAILURE() << "address 0x" << std::hex << a << ": defined "
                      << int(g_code.image.defined[a]) << " data " << int(g_code.image.data[a])
                      << ", wanted " << int(want.defined[a]) << " / " << int(want.data[a]);
        ++wrong;
      }
    }
  }

  // Fills the main image without going through the reader, so the writers are tested on the wanted
  // bytes even if reading the tool's file went wrong. Both arrays are replaced over their full
  // length, and held is set to the whole space to match.
  static void Load(const Image& image) {
    Code_Clear_Main_Image();
    std::copy(image.data.begin(), image.data.end(), g_code.image.data);
    std::copy(image.defined.begin(), image.defined.end(), g_code.image.defined);
    g_code.image.held = CodeSpan{0, kTopAddress};
  }

  // Both directions, in every format.
  void RoundTrip(const Image& image) {
    std::vector<std::string> inputs = ToolInputs(image);
    for (const Format& format : Formats()) {
      SCOPED_TRACE(format.name);
      std::string ref = ToolFile(inputs, format, "ref-");

      // The tool's file, read here.
      ASSERT_EQ(Code_Read_File(kImageMain, format.type, ref.c_str(), ref.c_str()), 1);
      ExpectMainImage(image);
      EXPECT_EQ(g_codeOutsideWarning, 0);
      EXPECT_EQ(g_codeOverwriteWarning, 0);
      if (format.type != kCodeFileTiTxt) {
        ASSERT_EQ(Code_Read_File(kImageMain, kCodeFileDetect, ref.c_str(), ref.c_str()), 1);
        ExpectMainImage(image);
      }

      // This code's files, compared by the tool and read back here.
      Load(image);
      std::string mainFile = Path(std::string("main-") + format.name + "." + format.ext);
      std::string imageFile = Path(std::string("image-") + format.name + "." + format.ext);
      // Both files are written before either is read back, because reading replaces the main image
      // that was just loaded.
      ASSERT_EQ(Code_Write_Main_File(format.type, mainFile.c_str()), 1);
      ASSERT_EQ(Code_Write_Image_File(format.type, imageFile.c_str(), image.data.data(),
                                      image.defined.data()),
                1);
      const std::string& toolFormat = format.toolArgs[0];
      for (const std::string& ours : {mainFile, imageFile}) {
        EXPECT_EQ(RunTool({"srec_cmp", ours, toolFormat, ref, toolFormat}), 0) << ours;
        ASSERT_EQ(Code_Read_File(kImageMain, format.type, ours.c_str(), ours.c_str()), 1);
        ExpectMainImage(image);
      }
    }
  }

  fs::path dir_;
};

TEST_F(CodeFileInterop, RandomDenseImage) {
  // The fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 rng(20240601);
  Image image;
  image.Fill(0x0000, 0x12000, rng);
  RoundTrip(image);
}

TEST_F(CodeFileInterop, SparseImages) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    Image image;
    for (int i = 0; i < 60; ++i) {
      int32_t first = static_cast<int32_t>(rng() % kImageSize);
      // Every third run is 1 to 3 bytes long, the others up to 400. Runs may overlap or be cut off
      // at the top of the space.
      int32_t count = 1 + static_cast<int32_t>(rng() % (i % 3 == 0 ? 3 : 400));
      image.Fill(first, count, rng);
    }
    RoundTrip(image);
  }
}

TEST_F(CodeFileInterop, RunsAcrossBankAndSegmentBoundaries) {
  std::mt19937 rng(77);
  Image image;
  image.Fill(0x7FE1, 0x41, rng);   // 32 KB bank boundary, off a 16-byte line
  image.Fill(0xFFE3, 0x3A, rng);   // 64 KB segment boundary
  image.Fill(0x17FF0, 0x21, rng);  // bank 2 and 3
  image.Fill(0x2FFFF, 0x2, rng);   // one byte on each side
  image.Fill(0x3FFF0, 0x10, rng);  // the last line of the space
  image.Fill(0x00000, 0x1, rng);
  image.Fill(0x00100, 0x100, rng);  // whole 256-byte block
  RoundTrip(image);
}

TEST_F(CodeFileInterop, BankedPlacementFoldsTheToolsBanks) {
  std::mt19937 rng(5);
  Image banked;  // as a banked linker places it: bank n at n * 0x10000 + 0x8000
  banked.Fill(0x00000, 0x200, rng);
  banked.Fill(0x08000, 0x100, rng);
  banked.Fill(0x18000, 0x100, rng);
  banked.Fill(0x2FF00, 0x100, rng);
  // Stores nothing and draws nothing from rng, since the start is already past the image;
  // bank7.bin below supplies these bytes.
  banked.Fill(0x78000, 0x10, rng);  // bank 7: folds to 0x38000
  Image flat;
  // Halves the segment and keeps the low 15 bits: 0x2FF00 becomes 0x10000 | 0x7F00 = 0x17F00. In
  // segment 0 the upper half counts as bank 1, so 0x08000 and 0x18000 both land on 0x8000.
  auto fold = [](int32_t a) {
    int32_t seg = a & 0xF0000;
    if (seg == 0 && (a & 0x8000)) seg = 0x10000;
    return (seg >> 1) | (a & 0x7FFF);
  };
  for (int32_t a = 0; a < kImageSize; ++a) {
    if (!banked.defined[a]) continue;
    // Addresses rise, so where two fold together the bytes from 0x18000 replace those from
    // 0x08000. This is also why the overwrite warning is not checked in this test.
    flat.data[fold(a)] = banked.data[a];
    flat.defined[fold(a)] = 1;
  }
  // The bank-7 bytes lie beyond this image; write them separately.
  std::vector<std::string> inputs = ToolInputs(banked);
  std::string bank7 = Path("bank7.bin");
  std::FILE* f = std::fopen(bank7.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::vector<uint8_t> bytes(0x10);
  for (auto& b : bytes) b = static_cast<uint8_t>(rng());
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  inputs.insert(inputs.end(), {bank7, "-binary", "-offset", "0x78000"});
  for (int i = 0; i < 0x10; ++i) {
    flat.data[0x38000 + i] = bytes[i];
    flat.defined[0x38000 + i] = 1;
  }
  g_setup.BankedPlacementCode = 1;
  for (const Format& format : Formats()) {
    SCOPED_TRACE(format.name);
    std::string ref = ToolFile(inputs, format, "banked-");
    ASSERT_EQ(Code_Read_File(kImageMain, format.type, ref.c_str(), ref.c_str()), 1);
    ExpectMainImage(flat);
    EXPECT_EQ(g_codeOutsideWarning, 0);
  }
}

TEST_F(CodeFileInterop, MemoryFilesMatchTheTool) {
  std::mt19937 rng(9);
  std::vector<uint8_t> memory(kImageSize);
  for (auto& b : memory) b = static_cast<uint8_t>(rng());
  for (int32_t device : {3, 26, 39}) {
    SCOPED_TRACE(device);
    g_setup.SelectedProcessorIndex = device;
    Devtable_Select();
    Image image;
    // The end address is inclusive. The writer is handed the whole memory, yet its file must hold
    // only the selected device's range, so everything outside stays undefined here.
    for (int32_t a = g_selectedDevice.start; a <= g_selectedDevice.end; ++a) {
      image.data[a] = memory[a];
      image.defined[a] = 1;
    }
    std::vector<std::string> inputs = ToolInputs(image);
    for (const Format& format : Formats()) {
      SCOPED_TRACE(format.name);
      std::string ref = ToolFile(inputs, format, "mem-ref-");
      std::string ours = Path(std::string("mem-") + format.name + "." + format.ext);
      ASSERT_EQ(Code_Write_Memory_File(format.type, ours.c_str(), memory.data()), 1);
      EXPECT_EQ(RunTool({"srec_cmp", ours, format.toolArgs[0], ref, format.toolArgs[0]}), 0);
      ASSERT_EQ(Code_Read_File(kImageMain, format.type, ours.c_str(), ours.c_str()), 1);
      ExpectMainImage(image);
    }
  }
}

}  // namespace
