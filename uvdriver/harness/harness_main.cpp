// uvhost: plays the second IDE host for the CCyqdUv2 plug-in from the
// command line. It loads the plug-in (by default CCyqdUv2.so beside the
// program), hands over the option text, connects, downloads a code file,
// runs to a breakpoint or until a stop from a second thread, and shows
// where the target stopped and its registers. Output texts of the plug-in
// are printed; message boxes and dialogs are answered with their default
// button. The target is whatever the USB layer reaches (YQD_SIM names a
// bench file).
//
//   uvhost [--plugin FILE] [--options TEXT] [--file CODEFILE]
//          [--break ADDRESS] [--go] [--stop-after MS]
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/os/clock.h"
#include "platform/os/library.h"
#include "platform/os/thread.h"
#include "platform/ui/headless.h"
#include "uvdriver/harness/uv_host.h"

int main(int argc, char** argv) {
  std::string plugin =
      platform::os::ModuleFolder(reinterpret_cast<const void*>(&main)) + "/CCyqdUv2.so";
  std::string options;
  std::string file;
  long breakAt = -1;
  bool go = false;
  long stopAfterMs = -1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--plugin" && i + 1 < argc) {
      plugin = argv[++i];
    } else if (a == "--options" && i + 1 < argc) {
      options = argv[++i];
    } else if (a == "--file" && i + 1 < argc) {
      file = argv[++i];
    } else if (a == "--break" && i + 1 < argc) {
      breakAt = std::strtol(argv[++i], nullptr, 0);
    } else if (a == "--go") {
      go = true;
    } else if (a == "--stop-after" && i + 1 < argc) {
      stopAfterMs = std::strtol(argv[++i], nullptr, 0);
    } else {
      std::fprintf(stderr,
                   "usage: %s [--plugin FILE] [--options TEXT] [--file CODEFILE] "
                   "[--break ADDRESS] [--go] [--stop-after MS]\n",
                   argv[0]);
      return 2;
    }
  }

  platform::ui::HeadlessBackend ui;
  platform::ui::ScopedBackend useUi(ui);
  uvharness::UvHost host;
  if (!host.Load(plugin)) {
    std::fprintf(stderr, "%s\n", host.Error().c_str());
    return 1;
  }
  size_t printed = 0;
  auto report = [&](const char* what, long result) {
    const auto texts = host.Outputs();
    for (; printed < texts.size(); ++printed) std::printf("  %s", texts[printed].c_str());
    std::printf("%-12s %ld\n", what, result);
    return result;
  };
  const int connected = static_cast<int>(report("connect", host.Start(options)));
  int status = connected == 0 ? 0 : 1;
  if (status == 0 && !file.empty()) {
    if (!host.LoadCodeFile(file)) {
      std::fprintf(stderr, "cannot read %s\n", file.c_str());
      status = 1;
    } else {
      status = report("download", host.Download()) == 0 ? 0 : 1;
    }
  }
  if (status == 0 && go) {
    report("reset", host.Init(UV_INIT_RESET, nullptr));
    if (breakAt >= 0) {
      report("breakpoint", host.AddBreakpoint(static_cast<uint32_t>(breakAt)) != nullptr);
    }
    platform::os::WorkerThread stopper;
    std::atomic<bool> ended{false};
    if (stopAfterMs >= 0) {
      stopper = platform::os::WorkerThread([&] {
        platform::os::CurrentClock().WaitFor([&] { return ended.load(); },
                                             static_cast<uint64_t>(stopAfterMs) * 1000, 50000);
        if (!ended.load()) report("stop", host.Stop());
      });
    }
    report("go", host.Go());
    ended.store(true);
    if (stopper.Joinable()) stopper.Join();
    UvRegisters regs{};
    host.AllRegisters(&regs);
    std::printf("pc           0x%05X\n", host.PcCell() & 0xFFFFFF);
    std::printf("a 0x%02X  b 0x%02X  sp 0x%02X  psw 0x%02X  dptr 0x%02X%02X\n", regs.acc, regs.b,
                regs.sp, regs.psw, regs.dph0, regs.dpl0);
    std::printf("r0..r7");
    for (uint8_t r : regs.r) std::printf(" %02X", r);
    std::printf("\n");
  }
  report("close", host.Close());
  return status;
}
