// The library's two builds, gang and single-target, differ only by the
// figures and tables of this profile; the build chooses one.
#pragma once

#include <cstdint>

#include "engine/setup/edition.h"
#include "engine/setup/setup_line.h"

struct ApiEdition {
  bool gang;
  int32_t typeId;        // F_DLLTypeVer's result
  const char* typeText;  // and the text it reports
  const EngineEdition* engine;
  SetupKeyTables keys;
  int32_t intKeyCount;
  int32_t hexKeyCount;
};

extern const ApiEdition kApiGangEdition;
extern const ApiEdition kApiSingleEdition;

// The edition this library was built as.
const ApiEdition& Api_Edition();
