// The adapter's command table: one row per opcode, each with its handler.
// A group of commands (the link's own, the debug interface's, identity and
// firmware, ...) keeps its rows and handlers in a file of its own and gives
// them out through a function named in kCommandGroups (command_table.cpp).
// Adding a command is one row in its group; adding a group is one line.
#pragma once

#include <cstdint>
#include <span>

namespace sim {

class Command;
using CommandHandler = void (*)(Command& command);

struct CommandRow {
  uint8_t opcode;
  CommandHandler handler;
};

// The handler of an opcode, or nullptr for a byte that is no command.
CommandHandler FindHandler(uint8_t opcode);
// The same for the gang firmware (commands_gang.cpp): its own rows over the
// single firmware's handlers of the commands it shares.
CommandHandler FindGangHandler(uint8_t opcode);

// Every row of every group, for consistency checks.
std::span<const std::span<const CommandRow>> CommandGroups();

// The groups.
std::span<const CommandRow> LinkCommandRows();      // commands_link.cpp
std::span<const CommandRow> DebugCommandRows();     // commands_debug.cpp
std::span<const CommandRow> IdentityCommandRows();  // commands_identity.cpp
std::span<const CommandRow> SupplyCommandRows();    // commands_supply.cpp
std::span<const CommandRow> SpiCommandRows();       // commands_spi.cpp: CC1010 and CC85xx
// The gang firmware's own rows (not in CommandGroups()).
std::span<const CommandRow> GangCommandRows();  // commands_gang.cpp

}  // namespace sim
