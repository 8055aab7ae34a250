#include "engine/util/errors.h"

const EngineErrorRecord g_engineErrors[] = {
#define YQD_ENGINE_ERROR_RECORD(name, code, text) {name, text},
    YQD_ENGINE_ERRORS(YQD_ENGINE_ERROR_RECORD)
#undef YQD_ENGINE_ERROR_RECORD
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
