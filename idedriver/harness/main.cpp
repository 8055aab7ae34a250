// cc8051_yqd_host: plays the IDE for a driver plug-in from the command
// line. It loads the plug-in (by default cc8051_yqd_7v50.so beside the
// program), passes the driver options, connects, downloads a code file,
// runs to the end or to a breakpoint and shows where the target stopped.
// Message boxes are printed and answered with their default button.
//
//   cc8051_yqd_host [--plugin FILE] [--file CODEFILE] [--break ADDRESS]
//                   [--go] [-- DRIVER-OPTIONS...]
//
// Exit status: 0 when every step passed, 1 when the plug-in or a step
// failed (the standard error says which and the plug-in's message), 2 when
// the command line was refused (an unknown switch, an address that is not
// a number, a code file that cannot be read).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "idedriver/harness/ide_host.h"
#include "platform/hosts/harness_args.h"
#include "platform/os/library.h"
#include "platform/ui/headless.h"

namespace {

// A message box's text on one line: its line breaks become spaces.
std::string OneLine(const std::string& text) {
  std::string line;
  for (char c : text) {
    if (c == '\r' || c == '\n') {
      if (!line.empty() && line.back() != ' ') line += ' ';
    } else {
      line += c;
    }
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  std::string plugin = platform::os::ModuleFolder(reinterpret_cast<const void*>(&main)) +
                       "/cc8051_yqd_7v50.so";
  std::string file;
  long breakAt = -1;
  bool go = false;
  std::vector<std::string> options;
  auto refuse = [&](const std::string& why) {
    std::fprintf(stderr, "%s: %s\n", argv[0], why.c_str());
    return 2;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--plugin" && i + 1 < argc) {
      plugin = argv[++i];
    } else if (a == "--file" && i + 1 < argc) {
      file = argv[++i];
    } else if (a == "--break" && i + 1 < argc) {
      unsigned long address = 0;
      if (!hostharness::ParseNumber(argv[++i], 0xFFFFFF, &address)) {
        return refuse(std::string("--break ") + argv[i] +
                      ": not a code address (a number such as 0x9F or 159)");
      }
      breakAt = static_cast<long>(address);
    } else if (a == "--go") {
      go = true;
    } else if (a == "--") {
      for (++i; i < argc; ++i) options.emplace_back(argv[i]);
    } else {
      std::fprintf(stderr,
                   "usage: %s [--plugin FILE] [--file CODEFILE] [--break ADDRESS] [--go] "
                   "[-- DRIVER-OPTIONS...]\n",
                   argv[0]);
      return 2;
    }
  }
  if (!file.empty()) {
    const std::string why = hostharness::WhyUnreadable(file);
    if (!why.empty()) return refuse("cannot read the code file " + file + ": " + why);
  }

  platform::ui::HeadlessBackend ui;
  platform::ui::ScopedBackend useUi(ui);
  idehost::IdeHost host;
  std::string error;
  if (!host.Load(plugin, &error)) {
    std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
    return 1;
  }
  // Each step's result and the boxes the plug-in showed during it; a step
  // that failed is told on the standard error with those boxes' texts.
  size_t shown = 0;
  auto step = [&](const char* what, int result, bool failed) {
    std::printf("%-12s %d\n", what, result);
    const auto boxes = ui.MessageBoxes();
    std::string why;
    for (; shown < boxes.size(); ++shown) {
      std::printf("  box: %s\n", boxes[shown].text.c_str());
      why += (why.empty() ? "" : " / ") + OneLine(boxes[shown].text);
    }
    if (failed) {
      std::fprintf(stderr, "%s: %s failed (%d)%s%s\n", argv[0], what, result,
                   why.empty() ? "" : ": ", why.c_str());
    }
    return result;
  };
  const int started = host.Start();
  if (step("start", started, started != 0) != 0) return 1;
  step("arguments", host.SetArguments(options), false);
  step("initialize", host.Initialize(), false);
  host.StartGui();
  const int connected = host.Connect();
  int status = step("connect", connected, connected != 0) == 0 ? 0 : 1;
  if (status == 0 && !file.empty()) {
    const int downloaded = host.Download(file);
    status = step("download", downloaded, downloaded != 0) == 0 ? 0 : 1;
  }
  if (status == 0 && go) {
    step("reset", host.Reset(), false);
    int32_t handle = 0;
    if (breakAt >= 0) {
      // A breakpoint the plug-in refuses ends the session: the run would
      // not stop where it was asked to.
      const int set = host.SetCodeBreakpoint(static_cast<uint32_t>(breakAt), &handle);
      status = step("breakpoint", set, set != 0) == 0 ? 0 : 1;
    }
  }
  if (status == 0 && go) {
    step("go", host.Go(), false);
    ide::DcLocation location;
    if (host.GetLocation(&location) == 0) std::printf("pc           0x%04X\n", location.address);
  }
  host.ShutDownGui();
  step("shutdown", host.Shutdown(), false);
  return status;
}
