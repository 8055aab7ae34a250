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
//
// Exit status: 0 when every step passed, 1 when the plug-in or a step
// failed (the standard error says which, with the plug-in's output texts
// and boxes of that step), 2 when the command line was refused (an unknown
// switch, a number that does not parse, a code file that cannot be read).
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/hosts/harness_args.h"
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
  auto refuse = [&](const std::string& why) {
    std::fprintf(stderr, "%s: %s\n", argv[0], why.c_str());
    return 2;
  };
  auto number = [](const char* text, unsigned long limit, long* value) {
    unsigned long parsed = 0;
    if (!hostharness::ParseNumber(text, limit, &parsed)) return false;
    *value = static_cast<long>(parsed);
    return true;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--plugin" && i + 1 < argc) {
      plugin = argv[++i];
    } else if (a == "--options" && i + 1 < argc) {
      options = argv[++i];
    } else if (a == "--file" && i + 1 < argc) {
      file = argv[++i];
    } else if (a == "--break" && i + 1 < argc) {
      if (!number(argv[++i], 0xFFFFFF, &breakAt)) {
        return refuse(a + " " + argv[i] + ": not a code address (a number such as 0x9F or 159)");
      }
    } else if (a == "--go") {
      go = true;
    } else if (a == "--stop-after" && i + 1 < argc) {
      if (!number(argv[++i], 24L * 3600 * 1000, &stopAfterMs)) {
        return refuse(a + " " + argv[i] + ": not a number of milliseconds");
      }
    } else {
      std::fprintf(stderr,
                   "usage: %s [--plugin FILE] [--options TEXT] [--file CODEFILE] "
                   "[--break ADDRESS] [--go] [--stop-after MS]\n",
                   argv[0]);
      return 2;
    }
  }
  // The code file is read before anything connects: a file that cannot be
  // read never costs the chip its erase.
  uvharness::UvHost host;
  if (!file.empty()) {
    const std::string why = hostharness::WhyUnreadable(file);
    if (!why.empty()) return refuse("cannot read the code file " + file + ": " + why);
    if (!host.LoadCodeFile(file)) return refuse(file + " is not a code file the host reads");
  }

  platform::ui::HeadlessBackend ui;
  platform::ui::ScopedBackend useUi(ui);
  if (!host.Load(plugin)) {
    std::fprintf(stderr, "%s: %s\n", argv[0], host.Error().c_str());
    return 1;
  }
  // Each step's result after the output texts the plug-in gave during it;
  // a step that failed is told on the standard error with those texts and
  // the boxes it showed, or that it gave none.
  size_t printed = 0;
  size_t shown = 0;
  auto report = [&](const char* what, long result, bool failed = false) {
    const auto texts = host.Outputs();
    std::string why;
    for (; printed < texts.size(); ++printed) {
      std::printf("  %s", texts[printed].c_str());
      why += texts[printed];
    }
    std::printf("%-12s %ld\n", what, result);
    const auto boxes = ui.MessageBoxes();
    for (; shown < boxes.size(); ++shown) {
      std::printf("  box: %s\n", boxes[shown].text.c_str());
      why += boxes[shown].text + "\n";
    }
    if (failed && why.empty() && std::string(what) == "connect") {
      // The plug-in answers a failed connect with 1 alone and leaves the
      // telling to the host: what its connect needs is all there is to say.
      why = "the plug-in gives no reason; its connect needs an adapter (any, or the one -S "
            "names with -A0), a target supply of at least 1.8 V and a target it knows\n";
    }
    if (failed) {
      std::fprintf(stderr, "%s: %s failed (%ld): %s", argv[0], what, result,
                   why.empty() ? "the plug-in gave no reason\n" : why.c_str());
    }
    return result;
  };
  const int connected = host.Start(options);
  int status = report("connect", connected, connected != 0) == 0 ? 0 : 1;
  if (status == 0 && !file.empty()) {
    const int downloaded = host.Download();
    status = report("download", downloaded, downloaded != 0) == 0 ? 0 : 1;
  }
  if (status == 0 && go) {
    report("reset", host.Init(UV_INIT_RESET, nullptr));
    if (breakAt >= 0) {
      // A breakpoint the plug-in refuses ends the session: the run would
      // not stop where it was asked to.
      const bool set = host.AddBreakpoint(static_cast<uint32_t>(breakAt)) != nullptr;
      status = report("breakpoint", set, !set) ? 0 : 1;
    }
  }
  if (status == 0 && go) {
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
