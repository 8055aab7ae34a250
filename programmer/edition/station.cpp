/*
 * Defines the one shared preferences object, which starts with its type's defaults.
 */
#include "programmer/edition/station.h"

namespace programmer {

Preferences g_preferences;

}  // namespace programmer
