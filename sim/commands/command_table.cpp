/*
 * Gathers the rows of the command groups and turns them into a direct lookup by opcode.
 */
#include <array>

#include "sim/commands/commands.h"

namespace sim {

std::span<const std::span<const CommandRow>> CommandGroups() {
  // One line per group of commands.
  static const std::span<const CommandRow> groups[] = {
      LinkCommandRows(),   DebugCommandRows(), IdentityCommandRows(),
      SupplyCommandRows(), SpiCommandRows(),
  };
  return groups;
}

// The table is built on the first call; opcodes without a row stay null, and a later row replaces
// an earlier one with the same opcode.
CommandHandler FindHandler(uint8_t opcode) {
  static const std::array<CommandHandler, 256> handlers = [] {
    std::array<CommandHandler, 256> table{};
    for (const auto& group : CommandGroups()) {
      for (const CommandRow& row : group) table[row.opcode] = row.handler;
    }
    return table;
  }();
  return handlers[opcode];
}

}  // namespace sim
