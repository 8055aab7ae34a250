/*
 * Looks up the fixed properties of an adapter type; the returned pointer stays valid because the
 * rows are static.
 */
#include "sim/adapter/personality.h"

#include "protocol/link.h"

namespace sim {

namespace {

// The search compares the type field, not the position: type 2 is at index 1, and type 1 yields
// nullptr.
constexpr AdapterPersonality kPersonalities[] = {
    {0, 1, protocol::kProductIdOlder, 0},
    {2, 1, protocol::kProductIdOlder, 0},
    {3, 1, protocol::kProductIdOlder, 0},
    {4, 2, protocol::kProductIdOlder, 0},
    {5, 2, protocol::kProductIdOlder, 0},
    {6, 2, protocol::kProductIdOlder, 0},
    {7, 17, protocol::kProductIdType7, protocol::kModelType7},
    {8, 21, protocol::kProductIdType8, protocol::kModelType8},
};

}  // namespace

const AdapterPersonality* FindPersonality(int type) {
  for (const AdapterPersonality& row : kPersonalities) {
    if (row.type == type) return &row;
  }
  return nullptr;
}

}  // namespace sim
