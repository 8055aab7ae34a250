/*
 * Holds the figures and key tables of both builds as constants; the build flag YQD_API_GANG
 * decides at compile time which of the two Api_Edition hands out.
 */
#include "apilib/api_edition.h"

#include "apilib/api_setup.h"

const ApiEdition kApiGangEdition = {
    true,
    0x5161,
    "Tervanx-CC API DLL\r\n  Software version 1.6-1\r\n",
    &kGangLibraryEdition,
    {kApiGangIntKeys, kApiHexKeys},
    48,
    23,
};

const ApiEdition kApiSingleEdition = {
    false,
    0x2161,
    "USB-Quelvane-CC API DLL\r\n  Software version 1.61\r\n",
    &kSingleLibraryEdition,
    {kApiSingleIntKeys, kApiHexKeys},
    63,
    23,
};

const ApiEdition& Api_Edition() {
#if defined(YQD_API_GANG)
  return kApiGangEdition;
#else
  return kApiSingleEdition;
#endif
}
