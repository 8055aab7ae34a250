// The gang's write image and masks, which leave the serial-number bytes
// to the per-target write.
#include <algorithm>

#include "engine/code/code_image.h"
#include "engine/setup/edition.h"
#include "engine/setup/setup_keys.h"
#include "gang/engine/variants.h"

namespace {

// The single-target numbering of an erase kind, which the mask builder
// and the page erase take.
int32_t SingleEraseMode(EraseKind kind) {
  switch (kind) {
    case EraseKind::kAll:
      return 1;
    case EraseKind::kUsed:
      return 2;
    case EraseKind::kUser:
      return 3;
    case EraseKind::kNone:
      break;
  }
  return 0;
}

// The serial-number range: its bytes differ per target, so the shared
// write leaves them erased and the per-target write fills them.
void BlankSerialRange(bool masks) {
  if (g_setup.SerializationEnable != 1) return;
  const int32_t count = std::clamp(g_serialCount, 0, kSerialBytesMax);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t a = g_setup.SNStartAddress + i;
    if (a < 0 || a >= kImageSize) continue;
    Code_Image_Put(g_writeImage, a, 0xFF);
    if (masks) g_writeMask[a] = g_verifyMask[a] = 0;
  }
}

}  // namespace

int32_t Code_Build_Write_Image_Gang(int32_t check, int32_t mode) {
  const int32_t result = Code_Build_Write_Image(check, mode);
  if (check != 0 && result == 1) BlankSerialRange(false);
  return result;
}

int32_t Code_Build_Masks_Gang(int32_t check, int32_t mode) {
  // The mask builder speaks the single-target numbering of the erase modes.
  const int32_t gangMode = g_setup.FlashEraseModeIndex;
  g_setup.FlashEraseModeIndex = SingleEraseMode(Engine_Erase_Kind(gangMode));
  const int32_t result = Code_Build_Masks(check, mode);
  g_setup.FlashEraseModeIndex = gangMode;
  if (result != 1) return result;
  if (check != 0) BlankSerialRange(true);
  Code_Update_Page_Flags();
  return result;
}
