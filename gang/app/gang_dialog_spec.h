// The resource table of the gang main dialog (dialog 107, menu 117) and
// the pictures of its lamps and banners.
#pragma once

#include <cstdint>
#include <string_view>

#include "gang/app/gang_ids.h"
#include "platform/ui/types.h"

namespace gang {

inline constexpr char kGangCaption[] =
    "Tervanx-CC  ( Gang Programmer for the CCxxxx Chipcon Products from TI )  -  Carvondelix "
    "Inc.";

platform::ui::DialogSpec Gang_Dialog_Spec();

// The gang window's button of procedure `code` where it is not the single
// window's, else 0.
constexpr int Gang_Procedure_Button(int32_t code) {
  switch (code) {
    case 1:
      return ids::kWriteLockBits;
    case 10:
      return ids::kScriptFile;
    case 11:
      return ids::kNext;
    case 13:
      return ids::kReadIeee;
    case 14:
      return ids::kWriteIeee;
    default:
      return 0;
  }
}

// Registers the gang lamps (111..116, 165, 243) and banners (157, 158,
// 160, 162, 247); the programmer's pictures are registered first, so the
// gang faces replace those of the same ids.
void Gang_Register_Pictures();
// The word a banner of the gang shows ("" for a picture that is no
// banner); the idle banner, which stands at start and after a terminated
// run, says IDLE.
std::string_view Gang_Banner_Word(int picture);

}  // namespace gang
