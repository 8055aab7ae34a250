// The bench's adapter personalities: what sets one adapter type apart from
// another, one row per type.
#pragma once

#include <cstdint>

namespace sim {

struct AdapterPersonality {
  int type;            // adapter type 0, 2..8
  int hwVersion;       // hardware version: 1 or 2 older, 17 or 21 newer
  uint16_t productId;  // USB product id
  char modelChar;      // model character of a newer adapter's serial string, else 0
};

// The row of an adapter type, or nullptr for an unknown type.
const AdapterPersonality* FindPersonality(int type);

}  // namespace sim
