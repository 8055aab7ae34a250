// The resource table of the gang main dialog (dialog 107, menu 117) and
// the pictures of its lamps and banners.
#pragma once

#include <string_view>

#include "platform/ui/types.h"

namespace gang {

inline constexpr char kGangCaption[] =
    "Tervanx-CC  ( Gang Programmer for the CCxxxx Chipcon Products from TI )  -  Carvondelix "
    "Inc.";

platform::ui::DialogSpec Gang_Dialog_Spec();

// Registers the gang lamps (111..116, 165, 243) and banners (157, 158,
// 160, 162, 247); the programmer's pictures are registered first, so the
// gang faces replace those of the same ids.
void Gang_Register_Pictures();
// The word a banner of the gang shows ("" for a picture that is no
// banner); the idle banner, which stands at start and after a terminated
// run, says IDLE.
std::string_view Gang_Banner_Word(int picture);

}  // namespace gang
