// The forwarders call each instance through the API library's own
// prototypes: every forwarded row's instance type is the type the API
// header declares, and the names the API library does not export have the
// signatures the selector fixes for them. Checked when this file compiles.
#include "apilib/include/TervanxCC-YQD.h"
#include "selector/tests/instance_prototypes.h"

SEL_GANG_EXPORTS(CHECK_ROW)
