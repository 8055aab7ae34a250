#include "engine/util/errors.h"

const EngineErrorRecord g_engineErrors[] = {
    {501, "YQD firmware download error."},
    {502, "Access to YQD failed."},
    {504, "Target Vcc is too low - procedure terminated"},
    {520, "Code contents is empty - nothing to program - program terminated"},
    {600, "Communication intialization with target device error."},
    {601, "Access to target blocked - debug is disabled."},
    {602, "Flash programming verify error."},
    {603, "Read Data Flash with CS or PSA verification error."},
    {604, "Flash programming error."},
    {620, "IEEE addr located in the Retain Space location error"},
    {621, "SN located in the Retain Space location error"},
    {622, "Model located in the Retain Space location error"},
    {623, "Code located in the Retain Space location error"},
    {624, "SN located in the Code Space location warning"},
    {625, "Model located in the Code Space location warning"},
    {626, "Code located out of the flash space error"},
    {627, "Code file data error"},
    {628, "Read Flash address error"},
    {629, "Read Flash with not selected flash space warning"},
    {630, "Flash segment blank check failed"},
    {631, "Flash sector erase failed."},
    {632, "Flash verify error."},
    {633, "Data read error."},
    {634, "Retain Data read error."},
    {635, "Retain Data write error."},
    {636, "Retain Data verify error."},
    {637, "Flash not blank in the IEEE address location error."},
    {638, "Flash check sum verify error."},
    {639, "Retain data selected, however size of this data are zero."},
    {0, ""},
};

std::string Engine_Error_Text(int32_t code) {
  // Widened so that the most negative code has a magnitude too.
  int64_t wanted = code;
  if (wanted < -499) wanted = -wanted;
  if (wanted == 0) return {};
  for (const EngineErrorRecord* r = g_engineErrors; r->code != 0; ++r) {
    if (r->code == wanted) return std::string(r->text) + "\r\n";
  }
  return {};
}
