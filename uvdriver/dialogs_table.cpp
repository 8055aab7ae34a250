// The dialogs as the host reaches them: DllUv3Cap's setup and flash
// download dialogs on the host record's option text, the dialog table with
// its two menu items (the target-settings run and the modeless sample),
// the periodic update and the closing of the table's dialogs.
#include <memory>

#include "platform/ui/backend.h"
#include "platform/ui/modal_door.h"
#include "uvdriver/dialogs.h"
#include "uvdriver/driver.h"
#include "uvdriver/history.h"

namespace uvdrv {

namespace ui = platform::ui;

namespace {

UvDialogRecord g_targetRecord{nullptr, -1, 0, 0, 0};
UvDialogRecord g_modelessRecord{nullptr, -1, 0, 0, 0};
std::unique_ptr<ModelessDlg> g_modeless;

int TargetSettingsAction(UvDialogRow*) {
  return TargetSettingsRun();
}

// The host's cell holds the modeless dialog's window while it is the
// active one.
void ModelessActive(bool active) {
  if (void** cell = Driver::Get().ModelessCell()) *cell = active ? g_modeless.get() : nullptr;
}

// The window closed: the record forgets it and keeps its place.
void ModelessClosed() {
  g_modelessRecord.window = nullptr;
  if (!g_modeless) return;
  const ui::Rect place = g_modeless->WindowPlace();
  if (place.width > 0) {
    g_modelessRecord.left = place.x;
    g_modelessRecord.top = place.y;
    g_modelessRecord.right = place.x + place.width;
    g_modelessRecord.bottom = place.y + place.height;
  }
}

int ModelessAction(UvDialogRow*) {
  if (g_modeless && g_modeless->IsOpen()) {
    CloseModeless();
    return 0;
  }
  if (!g_modeless) {
    g_modeless = std::make_unique<ModelessDlg>();
    g_modeless->SetHooks(&ModelessActive, &ModelessClosed);
  }
  // At its last place; the first time the window system centres it.
  if (g_modelessRecord.left != -1) {
    g_modeless->SetWindowPlace({g_modelessRecord.left, g_modelessRecord.top,
                                g_modelessRecord.right - g_modelessRecord.left,
                                g_modelessRecord.bottom - g_modelessRecord.top});
  }
  g_modeless->Create();
  g_modelessRecord.window = g_modeless.get();
  return 0;
}

void ModelessUpdate(UvDialogRow*) {}

// The driver closes: the window, and the dialog with it.
void ModelessClose(UvDialogRow*) {
  CloseModeless();
  g_modeless.reset();
}

UvDialogRow g_table[] = {
    {1, "Target Settings", &TargetSettingsAction, nullptr, nullptr, &g_targetRecord},
    {1, "Modeless Dialog", &ModelessAction, &ModelessUpdate, &ModelessClose, &g_modelessRecord},
    {UV_DIALOG_END, nullptr, nullptr, nullptr, nullptr, nullptr},
};

}  // namespace

void CloseModeless() {
  if (!g_modeless || !g_modeless->IsOpen()) return;
  g_modeless->DestroyWindow();
  ModelessClosed();
}

int SetupCapability(UvHostRecord* record) {
  if (record == nullptr) return 0;
  UvDriverSettings& settings = Driver::Get().Settings();
  ReadOptionText(record->optionText, &settings);
  const UvDriverSettings read = settings;
  SetupDlg dialog(settings);
  if (ui::ModalDoor::Run(dialog) != ui::IDOK) {
    settings = read;
    return 0;
  }
  WriteOptionText(settings, record->optionText, sizeof record->optionText);
  return 1;
}

int FlashSetupCapability(UvHostRecord* record) {
  if (record == nullptr) return 0;
  UvDriverSettings& settings = Driver::Get().Settings();
  ReadOptionText(record->optionText, &settings);
  const UvDriverSettings read = settings;
  FlashDownloadDlg dialog(settings);
  if (ui::ModalDoor::Run(dialog) != ui::IDOK) {
    settings = read;
    return 0;
  }
  WriteOptionText(settings, record->optionText, sizeof record->optionText);
  if ((settings.flags & kDownloadFlags) == 0) {
    ui::ModalDoor::MessageBox(kNothingToDoText, kNothingToDoTitle, ui::MB_OK | ui::MB_ICONWARNING);
  }
  return 1;
}

int TargetSettingsRun() {
  Driver& driver = Driver::Get();
  // Not while a go runs in another host thread: the reconnect erases the
  // chip under it.
  if (driver.Closing() || driver.Running()) return 0;
  UvDriverSettings& settings = driver.Settings();
  const UvDriverSettings saved = settings;
  SetupDlg dialog(settings);
  g_targetRecord.window = &dialog;
  const int result = ui::ModalDoor::Run(dialog);
  g_targetRecord.window = nullptr;
  if (result != ui::IDOK) {
    settings = saved;
    return result;
  }
  if (settings == saved) return 0;
  if (ui::ModalDoor::MessageBox(kTakeNewValuesText, kTakeNewValuesTitle,
                                ui::MB_OKCANCEL | ui::MB_ICONWARNING) != ui::IDOK) {
    settings = saved;
    return ui::IDCANCEL;
  }
  // Every connect erases the chip: nothing cached before it holds, as at
  // the host's own connect.
  driver.MarkConnected();
  driver.InvalidateCaches();
  const int connected = driver.Connect();
  DriverHistory().Clear();
  if (connected == 1) return 0;
  driver.Close();
  driver.PostClosed();
  return connected;
}

UvDialogRow* DialogTable() {
  return g_table;
}

void PeriodicUpdate() {
  for (UvDialogRow* row = g_table; row->kind != UV_DIALOG_END; ++row) {
    if (row->update != nullptr) row->update(row);
  }
}

void CloseDialogs() {
  for (UvDialogRow* row = g_table; row->kind != UV_DIALOG_END; ++row) {
    if (row->close != nullptr) row->close(row);
  }
}

void ResetHistory() {
  DriverHistory().Clear();
}

}  // namespace uvdrv
