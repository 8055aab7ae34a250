// Every dialog of the menu's settings, views, About box, splash and
// adapter selection rendered by the Qt backend offscreen, with contents, and
// kept under the build folder (screenshots/<name>.png) for a person to look
// at; each picture is checked for not being blank and for its controls
// standing where the resource table puts them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "engine/adapter/adapter.h"
#include "engine/code/code_image.h"
#include "engine/device/device_table.h"
#include "engine/link/link.h"
#include "engine/setup/setup_keys.h"
#include "engine/target/target_state.h"
#include "platform/ui/qt/qt_backend.h"
#include "platform/ui/tests/qt/screenshot_helpers.h"
#include "platform/usb/bench.h"
#include "programmer/dialogs/adapter_selector.h"
#include "programmer/edition/app_state.h"
#include "programmer/dialogs/about_dialog.h"
#include "programmer/dialogs/checksum_dialog.h"
#include "programmer/dialogs/combine_dialog.h"
#include "programmer/dialogs/options_dialog.h"
#include "programmer/dialogs/reset_dialog.h"
#include "programmer/dialogs/speed_dialog.h"
#include "programmer/window/views.h"
#include "sim/bench/bench.h"

namespace programmer {
namespace {

// Each test fills the global setup, code buffers or adapter list, opens a dialog on the offscreen
// Qt backend, and hands it to Shoot, which saves the picture and checks it. The data has to be in
// place before the dialog is made, so that the picture shows contents. Each dialog lives in its
// own block and is destroyed there before the next one opens. The constructor and the destructor
// reset the shared engine state, so one test's contents do not reach another.
class DialogScreenshots : public ::testing::Test {
 protected:
  // Runs before the first fixture is built, because each fixture creates a QtBackend as a member
  // and Qt must be set to offscreen by then.
  static void SetUpTestSuite() { yqdtest::UseOffscreenQt(); }
  DialogScreenshots() : useUi_(ui_) {
    App_State_Reset();
    Setup_Reset_Defaults();
    for (int32_t i = 0; const DeviceRecord* r = Devtable_Record(i); ++i) {
      if (std::string(r->name) == "CC2530F256") g_setup.SelectedProcessorIndex = i;
    }
    // Comes after the index has been stored, as it takes no argument and has to find the chosen
    // device in the setup.
    Devtable_Select();
    Code_Clear_Main_Image();
    Adapter_Reset_State();
  }
  ~DialogScreenshots() override {
    Setup_Reset_Defaults();
    Adapter_Reset_State();
    Code_Clear_Main_Image();
  }

  // Renders an open dialog, saves it as `name`.png and checks it.
  void Shoot(platform::ui::Dialog& d, const std::string& name) {
    yqdtest::ShootAndCheck(ui_, d, name + ".png", {.shown = yqdtest::Shown::kSkipUnshown});
  }

  // The order of these two members matters: useUi_ is built from ui_, and being declared later it
  // is released first.
  platform::ui::qt::QtBackend ui_;
  platform::ui::ScopedBackend useUi_;
};

TEST_F(DialogScreenshots, SpeedResetChecksumAndOptions) {
  {
    g_setup.SoCSpeedIndex = 1;
    CommSpeedDlg d;
    ui_.Open(d);
    Shoot(d, "speed_dialog");
    d.DestroyWindow();
  }
  {
    g_setup.ResetTimeIndex = 4;
    g_setup.ApplicationStartEnable = 2;
    ResetOptionDlg d;
    ui_.Open(d);
    Shoot(d, "reset_options_dialog");
    d.DestroyWindow();
  }
  {
    g_setup.CS_type_index = 6;
    g_setup.CS_Polynominal = 0x1021;
    g_setup.CS1_Enable = 3;
    // The result address follows directly on the last byte summed, 0x7FFB and then 0x7FFC, so the
    // block does not include its own checksum.
    g_setup.CS1_EndAddress = 0x7FFB;
    g_setup.CS1_ResultAddress = 0x7FFC;
    g_setup.CS2_Enable = 1;
    CRC_Dlg d;
    ui_.Open(d);
    Shoot(d, "checksum_dialog");
    d.DestroyWindow();
  }
  {
    g_setup.FlashEraseModeIndex = 3;
    g_setup.EraseDefMainMemEn1 = 1;
    g_setup.EraseFlashStart1 = 0x1000;
    g_setup.EraseFlashStop1 = 0x1FFF;
    g_setup.RetainFlashDataEn = 1;
    // The two ranges differ in size to fill the fields with distinct values: 0x1000 to 0x1FFF is 4
    // KB to erase, and 0x3F000 to 0x3F7FF is 2 KB to retain.
    g_setup.RetainStartAddr = 0x3F000;
    g_setup.RetainStopAddr = 0x3F7FF;
    g_setup.LockBitsFromCodeEnable = 0;
    OptionsDlg d(Default_Protection_Texts());
    ui_.Open(d);
    Shoot(d, "memory_options_dialog");
    d.DestroyWindow();
  }
}

TEST_F(DialogScreenshots, AboutSplashAndAdapterSelection) {
  {
    std::string error;
    auto bench = sim::Bench::Parse("adapter serial=20041234 type=8\n", &error);
    ASSERT_TRUE(bench) << error;
    // The simulated adapter must be in place before the link is constructed and adapters are
    // enumerated, and it must outlast Link_Close at the end of the block.
    platform::usb::ScopedBench scoped(bench);
    Link_Construct();
    ASSERT_GE(Adapter_Enumerate(), 1);
    ASSERT_EQ(Adapter_Open_Index(0), 1);
    // Makes the remembered serial number equal to that of the open adapter.
    std::memcpy(g_link.rememberedSerialText, g_link.serialText, sizeof g_link.serialText);
    ASSERT_EQ(Adapter_Check_Firmware(), 1);
    AboutPrg d({"Quelvane-CC", "KT707R33", "2.40", "16-June-2020"});
    ui_.Open(d);
    Shoot(d, "about_dialog");
    d.DestroyWindow();
    Link_Close();
  }
  {
    StartUp2View d;
    ui_.Open(d);
    Shoot(d, "splash");
    d.DestroyWindow();
  }
  {
    static const char* const kNames[] = {"Quelvane-4x", "Tervanx-5x ", "Vomix-6x   ",
                                         "Zephrix-ISO", "ZQ-Pro-ISO",  "Tervanx-3x "};
    static const int32_t kTypes[] = {4, 5, 6, 7, 8, 3};
    for (int i = 0; i < 14; ++i) {
      // Steps of 5 scatter the 14 entries over the 64 places with gaps between them: 0, 5, 10 and
      // so on to 60, then 65 % 64 = 1.
      AdapterEntry& e = g_adapterList[(i * 5) % 64];
      e.present = 1;
      // Gives distinct numbers that do not rise with the index: i = 1 gives 20043723 and i = 3
      // gives 20042190.
      e.serial = 20041000 + ((i * 389) % 997) * 7;
      e.type = kTypes[i % 6];
      std::snprintf(e.modelName, sizeof e.modelName, "%s", kNames[i % 6]);
    }
    YQDselector d;
    ui_.Open(d);
    Shoot(d, "adapter_selector");
    d.DestroyWindow();
  }
}

TEST_F(DialogScreenshots, CombineAndTheViews) {
  for (int a = 0; a < 0x40; ++a) {
    Code_Image_Put(g_code.image, a, static_cast<uint8_t>(0x30 + a));
  }
  for (int a = 0x0100; a < 0x0108; ++a) {
    Code_Image_Put(g_code.image, a, 0xA5);
  }
  std::memcpy(g_code.readBack, g_code.image.data, 0x200);
  // Marks 0x400 bytes as read although just 0x200 were copied, so the views also have a read area
  // outside the copied code.
  std::memset(g_code.readMask, 1, 0x400);
  // One planted difference for the flash comparison: the code holds 0xA5 here.
  g_code.readBack[0x0103] = 0x00;
  std::memcpy(g_code.writeImage.data, g_code.image.data, 0x200);
  std::memcpy(g_code.writeImage.defined, g_code.image.defined, 0x200);
  // The bytes were copied past Code_Image_Put, so the span that the image holds is set by hand to
  // match the 0x200 copied.
  g_code.writeImage.held = CodeSpan{0, 0x1FF};
  // The planted difference for the comparison of the two code files: the main image has 0x30 +
  // 0x21 = 0x51 at this address.
  g_code.writeImage.data[0x0021] = 0x99;
  {
    CombineFiles d;
    ui_.Open(d);
    // The list as three added files leave it.
    d.SetText(CombineFiles::kList,
              "File 1 - OK   : boot.hex\r\nFile 2 - OK   : application.s28\r\n"
              "File 3 - OK   : calibration.bin\r\n  -,,- Address: 0x3F000 - 0x3F100\r\n");
    // The list and the address are typed straight into the controls, so no code files are needed
    // on disk.
    d.SetText(CombineFiles::kStartAddress, "0x3F000");
    Shoot(d, "combine_files_dialog");
    d.DestroyWindow();
  }
  {
    MemoryViewDlg d(0);
    ui_.Open(d);
    Shoot(d, "code_view");
    d.DestroyWindow();
  }
  {
    TargetMemViewDlg d(true);
    ui_.Open(d);
    Shoot(d, "flash_view");
    d.DestroyWindow();
  }
  {
    CompareMemViewDlg d;
    ui_.Open(d);
    Shoot(d, "compare_flash_view");
    d.DestroyWindow();
  }
  {
    CompareCodesViewDlg d;
    ui_.Open(d);
    Shoot(d, "compare_code_files_view");
    d.DestroyWindow();
  }
  // The fixture's destructor clears the main image but not the write image, so this test clears
  // what it put there.
  Code_Clear_Write_Image();
}

}  // namespace
}  // namespace programmer
