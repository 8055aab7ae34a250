// What the host offers its plug-ins: the function tables that the driver
// kit binds by name ("KernelApi_3" and "PluginApi_3" for host 7.50,
// "KernelApi_2" for 7.40 and 7.20) and the framework's generation check.
// The host exports them; the kit looks them up in the process when the
// host starts the driver.
#pragma once

#include <cstdint>

#include "platform/hosts/ide/location.h"
#include "platform/hosts/ide/menu_part.h"

namespace ide {

// One piece of the application that the host read from its code file:
// flat target addresses (0..0x3FFFF).
using DcSegmentSink = int32_t (*)(void* context, uint32_t address, const uint8_t* bytes,
                                  uint32_t count);

// The kernel's services.
struct KernelApi3 {
  int32_t revision = 3;
  // The host's window layer, on which plug-ins show their boxes and
  // dialogs (a platform::ui::Backend); null: the plug-in's own default.
  void* (*windowLayer)() = nullptr;
  // Reads the application file and hands each of its segments to `sink`
  // in address order; 1 when the file was read, 0 otherwise (nothing or
  // part of it handed over then).
  int32_t (*decodeApplication)(const char* fileName, DcSegmentSink sink, void* context) = nullptr;
  // The target stopped at `location` (a breakpoint or the end of a step).
  void (*notifyStop)(const DcLocation* location) = nullptr;
  // A line for the host's debug log.
  void (*logMessage)(const char* text) = nullptr;
};

// The plug-in services: menus, breakpoint categories and system macros.
struct PluginApi3 {
  int32_t revision = 3;
  int32_t (*installMenuPart)(const DcMenuPart* part) = nullptr;
  void (*removeMenuPart)(const char* name) = nullptr;
  int32_t (*registerCategory)(const char* key, const char* label) = nullptr;
  void (*unregisterCategory)(const char* key) = nullptr;
  int32_t (*registerMacro)(const char* name, int32_t argumentCount) = nullptr;
};

// The older hosts' one table: the kernel's and the plug-in services.
struct KernelApi2 {
  int32_t revision = 2;
  KernelApi3 kernel;
  PluginApi3 plugin;
};

inline constexpr const char* kKernelApi3Name = "KernelApi_3";
inline constexpr const char* kPluginApi3Name = "PluginApi_3";
inline constexpr const char* kKernelApi2Name = "KernelApi_2";
inline constexpr const char* kCompareGenerationName = "IfCompareStubFrameworkGeneration";
inline constexpr int32_t kFrameworkGeneration = 7;

// IfCompareStubFrameworkGeneration(module, generation): 1 when the host's
// framework is of `generation` for the plug-in file `module`, else 0.
using CompareGenerationFn = int32_t (*)(const char* module, int32_t generation);

}  // namespace ide
