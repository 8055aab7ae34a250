// Feeds arbitrary bytes to the prefer.ini reader. Whatever the input,
// every integer preference ends inside 0..its maximum, every text inside
// its limit, and the text the writer makes of the result reads back to the
// same preferences.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/fuzz/fuzz_input.h"
#include "programmer/files/preferences.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// The integer preferences into `values`, whose room stays from one input
// to the next.
void Numbers(std::vector<int32_t>& values) {
  values.clear();
  for (const programmer::PreferenceKeyRow* row = programmer::PreferenceKey; row->setting != nullptr;
       ++row) {
    values.push_back(*row->setting);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace programmer;
  Preferences_Reset_Defaults();
  {
    const fuzz::InputStream f(data, size);
    if (f.get() == nullptr) return 0;
    Preferences_Read(f.get());
  }
  for (const PreferenceKeyRow* row = PreferenceKey; row->setting != nullptr; ++row) {
    Check(*row->setting >= 0 && *row->setting <= row->maximum);
  }
  Check(g_preferences.LogFileName.size() <= kLogFileNameMax);
  for (const std::string* text :
       {&g_preferences.Sound1FileName, &g_preferences.Sound2FileName, &g_preferences.Sound3FileName,
        &g_preferences.PDF_ReaderFileName, &g_preferences.TOOL1_filename}) {
    Check(text->size() <= kPreferenceTextMax);
  }

  // Written and read back, the preferences stay as they are (a text that
  // begins or ends with blanks, or holds a ';', is not the writer's to keep).
  static std::vector<int32_t> numbers, numbersBack;
  Numbers(numbers);
  const std::string text = Preferences_Text();
  Preferences_Reset_Defaults();
  const fuzz::InputStream back(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  Preferences_Read(back.get());
  Numbers(numbersBack);
  Check(numbersBack == numbers);
  // The texts give their room back, so that an input frees what it took
  // (the leak check compares the two).
  for (std::string* text : {&g_preferences.LogFileName, &g_preferences.Sound1FileName,
                            &g_preferences.Sound2FileName, &g_preferences.Sound3FileName,
                            &g_preferences.PDF_ReaderFileName, &g_preferences.TOOL1_filename}) {
    *text = std::string();
  }
  return 0;
}
