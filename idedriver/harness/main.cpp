// cc8051_yqd_host: plays the IDE for a driver plug-in from the command
// line. It loads the plug-in (by default cc8051_yqd_7v50.so beside the
// program), passes the driver options, connects, downloads a code file,
// runs to the end or to a breakpoint and shows where the target stopped.
// Message boxes are printed and answered with their default button.
//
//   cc8051_yqd_host [--plugin FILE] [--file CODEFILE] [--break ADDRESS]
//                   [--go] [-- DRIVER-OPTIONS...]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "idedriver/harness/ide_host.h"
#include "platform/os/library.h"
#include "platform/ui/headless.h"

int main(int argc, char** argv) {
  std::string plugin = platform::os::ModuleFolder(reinterpret_cast<const void*>(&main)) +
                       "/cc8051_yqd_7v50.so";
  std::string file;
  long breakAt = -1;
  bool go = false;
  std::vector<std::string> options;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--plugin" && i + 1 < argc) {
      plugin = argv[++i];
    } else if (a == "--file" && i + 1 < argc) {
      file = argv[++i];
    } else if (a == "--break" && i + 1 < argc) {
      breakAt = std::strtol(argv[++i], nullptr, 0);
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

  platform::ui::HeadlessBackend ui;
  platform::ui::ScopedBackend useUi(ui);
  idehost::IdeHost host;
  std::string error;
  if (!host.Load(plugin, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  auto report = [&](const char* what, int result) {
    std::printf("%-12s %d\n", what, result);
    for (const auto& box : ui.MessageBoxes()) std::printf("  box: %s\n", box.text.c_str());
    return result;
  };
  if (report("start", host.Start()) != 0) return 1;
  report("arguments", host.SetArguments(options));
  report("initialize", host.Initialize());
  host.StartGui();
  const int connected = report("connect", host.Connect());
  int status = connected == 0 ? 0 : 1;
  if (connected == 0 && !file.empty()) status = report("download", host.Download(file)) != 0;
  if (status == 0 && go) {
    report("reset", host.Reset());
    int32_t handle = 0;
    if (breakAt >= 0) report("breakpoint", host.SetCodeBreakpoint(breakAt, &handle));
    report("go", host.Go());
    ide::DcLocation location;
    if (host.GetLocation(&location) == 0) std::printf("pc           0x%04X\n", location.address);
  }
  host.ShutDownGui();
  report("shutdown", host.Shutdown());
  return status;
}
