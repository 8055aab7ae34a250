// Reads an Intel HEX file of 256 KB and one of 16 MB of data with the
// engine's code-file reader and with `objcopy -I ihex -O binary`, side by
// side, and prints the ratio of their CPU times per size.
//
// A CC2530F256 is chosen first, so that the reader's page table is that
// of a programming run. The files are written into a temporary folder, with the same random
// bytes every run: 16 data bytes per record, an extended linear address
// record at every 64 KB, CRLF line ends, upper-case digits, as the usual
// tool chains write them. The reader's time is the process's CPU time over
// its repetitions; objcopy's the user and system CPU time of the child
// process over as many. The 16 MB file reaches far past the 256 KB image:
// the reader checks every record of it, stores the bytes that fall into
// the image and sets the outside warning for the rest (the summary names
// what it stored); objcopy writes the whole 16 MB out.
//
// A file of one record shows what each side spends whatever the file
// (objcopy: starting a process; the reader: clearing the image); the last
// column is the ratio of the two sizes' times less these.
//
// Without objcopy on the PATH the objcopy runs are skipped and so is the
// ratio.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/code/code_file.h"
#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/setup/setup_keys.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Size {
  const char* name;
  int64_t bytes;
  int repetitions;
};

constexpr Size kSizes[] = {
    {"16B", 16, 40},  // one record: each side's fixed cost (objcopy's start-up)
    {"256KB", 256 * 1024, 40},
    {"16MB", 16 * 1024 * 1024, 3},
};
constexpr int kSizeCount = sizeof kSizes / sizeof kSizes[0];

struct Totals {
  double readerS = 0;
  double objcopyS = 0;
  int readerRuns = 0;
  int objcopyRuns = 0;
  bool objcopyMissing = false;
  bool objcopyFailed = false;
  int64_t fileBytes = 0;
  int32_t result = 0;
  CodeSpan stored;
  int32_t outside = 0;
  int32_t overwritten = 0;
};

Totals g_totals[kSizeCount];
fs::path g_folder;

double ProcessCpuS() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void AppendByte(std::string& line, unsigned byte, unsigned& sum) {
  static const char kDigits[] = "0123456789ABCDEF";
  line += kDigits[byte >> 4];
  line += kDigits[byte & 15];
  sum += byte;
}

// One record: count, address, type, data, checksum.
void AppendRecord(std::string& out, unsigned type, unsigned address, const uint8_t* data,
                  unsigned count) {
  unsigned sum = 0;
  out += ':';
  AppendByte(out, count, sum);
  AppendByte(out, address >> 8 & 0xFF, sum);
  AppendByte(out, address & 0xFF, sum);
  AppendByte(out, type, sum);
  for (unsigned i = 0; i < count; ++i) AppendByte(out, data[i], sum);
  AppendByte(out, (0x100 - (sum & 0xFF)) & 0xFF, sum);
  out += "\r\n";
}

fs::path HexPath(int size) {
  return g_folder / (std::string(kSizes[size].name) + ".hex");
}

// Writes the size's file once; its length in bytes.
int64_t WriteHexFile(int size) {
  const fs::path path = HexPath(size);
  if (fs::exists(path)) return static_cast<int64_t>(fs::file_size(path));
  std::mt19937 random(8051 + static_cast<unsigned>(size));
  std::ofstream file(path, std::ios::binary);
  std::string text;
  uint8_t data[16];
  for (int64_t a = 0; a < kSizes[size].bytes; a += 16) {
    if ((a & 0xFFFF) == 0) {
      const uint8_t upper[2] = {static_cast<uint8_t>(a >> 24), static_cast<uint8_t>(a >> 16)};
      AppendRecord(text, 0x04, 0, upper, 2);
    }
    for (uint8_t& b : data) b = static_cast<uint8_t>(random());
    AppendRecord(text, 0x00, static_cast<unsigned>(a & 0xFFFF), data, 16);
    if (text.size() > (1 << 20)) {
      file << text;
      text.clear();
    }
  }
  text += ":00000001FF\r\n";
  file << text;
  file.close();
  return static_cast<int64_t>(fs::file_size(path));
}

void ReadWithReader(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  Totals& t = g_totals[size];
  t.fileBytes = WriteHexFile(size);
  const std::string path = HexPath(size).string();
  for (auto _ : state) {
    const double before = ProcessCpuS();
    t.result = Code_Read_File(kImageMain, kCodeFileIntelHex, path.c_str(), path.c_str());
    const double spent = ProcessCpuS() - before;
    state.SetIterationTime(spent);
    t.readerS += spent;
    ++t.readerRuns;
  }
  t.stored = g_codeStoredSpan;
  t.outside = g_codeOutsideWarning;
  t.overwritten = g_codeOverwriteWarning;
  state.counters["file_MB"] = static_cast<double>(t.fileBytes) / 1e6;
  if (t.result != 1) state.SkipWithError("the reader refused the file");
}

// Runs objcopy on the size's file; its user and system CPU seconds, or a
// negative figure when it could not be run (-1) or failed (-2).
double RunObjcopy(int size) {
  const std::string in = HexPath(size).string();
  const std::string out = (g_folder / (std::string(kSizes[size].name) + ".bin")).string();
  const char* argv[] = {"objcopy", "-I", "ihex", "-O", "binary", in.c_str(), out.c_str(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "objcopy", nullptr, nullptr, const_cast<char* const*>(argv), environ) !=
      0) {
    return -1;
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return -1;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return -1;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -2;
  auto seconds = [](const timeval& tv) {
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void ReadWithObjcopy(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  Totals& t = g_totals[size];
  t.fileBytes = WriteHexFile(size);
  for (auto _ : state) {
    const double spent = RunObjcopy(size);
    if (spent < 0) {
      (spent == -1 ? t.objcopyMissing : t.objcopyFailed) = true;
      state.SkipWithError(spent == -1 ? "objcopy not found" : "objcopy failed");
      break;
    }
    state.SetIterationTime(spent);
    t.objcopyS += spent;
    ++t.objcopyRuns;
  }
  state.counters["file_MB"] = static_cast<double>(t.fileBytes) / 1e6;
}

void Register() {
  for (int size = 0; size < kSizeCount; ++size) {
    const std::string name = kSizes[size].name;
    benchmark::RegisterBenchmark(("reader/" + name).c_str(), ReadWithReader)
        ->Arg(size)
        ->Iterations(kSizes[size].repetitions)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("objcopy/" + name).c_str(), ReadWithObjcopy)
        ->Arg(size)
        ->Iterations(kSizes[size].repetitions)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
}

void PrintSummary() {
  // objcopy's start-up: its time on the file of one record.
  const Totals& one = g_totals[0];
  const double startup = one.objcopyRuns > 0 ? one.objcopyS * 1e3 / one.objcopyRuns : 0;
  std::printf("\n%-6s %9s %6s %14s %14s %14s %16s\n", "size", "file MB", "runs", "reader ms/run",
              "objcopy ms/run", "reader/objcopy", "less start-up");
  for (int size = 0; size < kSizeCount; ++size) {
    const Totals& t = g_totals[size];
    if (t.readerRuns == 0) continue;
    const double reader = t.readerS * 1e3 / t.readerRuns;
    std::printf("%-6s %9.2f %6d %14.3f", kSizes[size].name, static_cast<double>(t.fileBytes) / 1e6,
                t.readerRuns, reader);
    if (t.objcopyMissing) {
      std::printf(" %14s %14s\n", "-", "objcopy missing, no ratio");
    } else if (t.objcopyFailed || t.objcopyRuns == 0) {
      std::printf(" %14s %14s\n", "-", "objcopy failed, no ratio");
    } else {
      const double objcopy = t.objcopyS * 1e3 / t.objcopyRuns;
      std::printf(" %14.3f %14.2f", objcopy, reader / objcopy);
      if (size > 0 && objcopy > startup) {
        std::printf(" %16.2f", (reader - one.readerS * 1e3 / one.readerRuns) / (objcopy - startup));
      }
      std::printf("\n");
    }
  }
  for (int size = 0; size < kSizeCount; ++size) {
    const Totals& t = g_totals[size];
    if (t.readerRuns == 0) continue;
    std::printf("%s: the reader returned %d and ", kSizes[size].name, t.result);
    if (t.stored.first > t.stored.last) {
      std::printf("stored nothing");
    } else {
      std::printf("stored 0x%05X-0x%05X (%d bytes)", t.stored.first, t.stored.last,
                  t.stored.last - t.stored.first + 1);
    }
    std::printf("%s%s\n", t.outside ? "; the data past the image set the outside warning" : "",
                t.overwritten ? "; bytes overwritten" : "");
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // A CC2530F256 chosen, as a programming run reads its file: the page
  // table is laid out.
  Setup_Reset_Defaults();
  g_setup.SelectedProcessorIndex = 26;  // CC2530F256
  Devtable_Select();
  std::string pattern = (fs::temp_directory_path() / "hex_benchmark.XXXXXX").string();
  const char* folder = mkdtemp(pattern.data());
  if (folder == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  g_folder = folder;
  Register();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintSummary();
  std::error_code ignored;
  fs::remove_all(g_folder, ignored);
  return 0;
}
