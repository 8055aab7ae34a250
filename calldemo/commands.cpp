/*
 * Turns tables of selector functions and help lines into the commands of one edition, and runs the
 * prompt loop around them. Each table row makes a Command whose callback checks the typed
 * arguments, converts them, calls a function pointer in the shared YqdSelCalls and prints the
 * result to the processor's stream. Register_Commands picks the rows by an edition bit and moves
 * their callbacks into the CallProcessor, then adds "help". The callbacks keep only the pointers
 * to the calls and the stream, so both must stay valid while the processor runs lines. Run_Demo
 * registers everything before its first prompt, then reads and executes a line at a time.
 */
#include "calldemo/commands.h"

#include <cstdlib>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace calldemo {
namespace {

using Arguments = std::vector<CallArgument>;

// How a command prints its result. Most follow from the function's result
// type (void: nothing; 8-bit: 0 to 255; 64-bit: 16 hexadecimal digits;
// text: the text; 32-bit: the number); the supply reading prints volts.
enum class Print { kByType, kVolts };

// Picks the parameters that are fed from a typed text; a parameter of any other type is taken from
// the integer. Argument_As and Argument_Fits both rest on this one test, so a type accepted by one
// is converted the same way by the other.
template <typename P>
constexpr bool kTextParameter = std::is_same_v<P, const char*>;

// Converts without checking, so Argument_Fits must have accepted the argument first; otherwise a
// text argument would arrive here as its unused integer field.
template <typename P>
P Argument_As(const CallArgument& argument) {
  if constexpr (kTextParameter<P>) {
    // The pointer belongs to the argument's own string and is valid only while the arguments live,
    // which covers the call itself but not a callee that keeps it.
    return argument.text.c_str();
  } else {
    // Narrowing keeps the low bits and reports nothing: 300 typed for an 8-bit parameter arrives
    // as 44, and -1 for a uint32_t as 0xFFFFFFFF.
    return static_cast<P>(argument.integer);
  }
}

// Checks the type alone, not the range. A floating-point argument fits no parameter, so 1.5 typed
// for a number is answered with kWrongType rather than rounded.
template <typename P>
bool Argument_Fits(const CallArgument& argument) {
  const auto wanted = kTextParameter<P> ? CallArgument::Type::kText : CallArgument::Type::kInteger;
  return argument.type == wanted;
}

void Print_Ieee(std::FILE* out, uint64_t value) {
  // Shifting comes before masking here, so each group is 16 bits, highest first. The zero padding
  // keeps the width at 16 digits: 0x1A2B prints as 0000000000001A2B.
  std::fprintf(out, "%4.4X%4.4X%4.4X%4.4X\n", static_cast<unsigned>(value >> 48 & 0xFFFF),
               static_cast<unsigned>(value >> 32 & 0xFFFF), static_cast<unsigned>(value >> 16 & 0xFFFF),
               static_cast<unsigned>(value & 0xFFFF));
}

// The branch is chosen at compile time from R. `print` matters only in the 32-bit branch, and a
// result type without a branch of its own stops the build at the static_assert instead of printing
// in a wrong format.
template <typename R>
void Print_Result(std::FILE* out, R result, Print print) {
  if constexpr (std::is_same_v<R, uint8_t>) {
    std::fprintf(out, "%i\n", static_cast<int>(result));
  } else if constexpr (std::is_same_v<R, uint64_t>) {
    Print_Ieee(out, result);
  } else if constexpr (std::is_same_v<R, const char*>) {
    std::fprintf(out, "%s\n", result);
  } else {
    static_assert(std::is_same_v<R, int32_t>);
    if (print != Print::kVolts) {
      std::fprintf(out, "%i\n", static_cast<int>(result));
    } else if (result < 0) {
      // In the volts form a negative result is taken as a failure and never shown as a number.
      std::fputs("Failed to comunicate with target\n", out);
    } else {
      // The result counts thousandths: 3300 prints as 3.300, and 0 as 0.000.
      std::fprintf(out, "%0.3f\n", result / 1000.0);
    }
  }
}

// An IEEE address typed as hexadecimal text: an optional "0x" (either
// case), then hexadecimal digits up to the first other character, modulo
// 2^64 (so of seventeen digits the last sixteen count).
uint64_t Ieee_From_Text(const std::string& text) {
  size_t i = 0;
  // The prefix must be skipped, since the 'x' would otherwise end the loop after the leading 0. A
  // bare "0x" leaves no digits and gives 0.
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) i = 2;
  uint64_t value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    // Stays -1 for a character in none of the three ranges, which is what ends the number below:
    // "12G4" gives 0x12.
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) break;
    // Each digit pushes the earlier ones up four bits, and what passes bit 63 is lost without
    // notice; "1F" goes from 1 to 16 + 15 = 31.
    value = value << 4 | static_cast<uint64_t>(digit);
  }
  return value;
}

// Which editions have a command or a help line.
enum In : unsigned char { kInGang = 1, kInSingle = 2, kInBoth = kInGang | kInSingle };

// What a table row yields, ready to hand to RegisterFunction. The name is not copied here, so it
// must point to text that lasts, such as a literal.
struct Command {
  const char* name;
  int parameterCount;
  CallProcessor::Callback callback;
};

// A command that calls the selector function `member` with the typed
// arguments in order and prints its result.
template <typename R, typename... P>
Command Call(const char* name, R (*YqdSelCalls::*member)(P...), const YqdSelCalls* calls,
             std::FILE* out, Print print = Print::kByType) {
  // Captures by value, because the callback runs long after Call has returned. For `calls` that
  // copies the pointer, not the table of functions behind it.
  auto callback = [=](const Arguments& arguments) -> int {
    // Must come before the indexing below, which would read past the end if fewer arguments than
    // parameters were given.
    if (arguments.size() != sizeof...(P)) return kWrongCount;
    return [&]<size_t... I>(std::index_sequence<I...>) -> int {
      // Every argument is checked before the function is called, so a wrong type in the last one
      // still means no call. With no parameters the fold is true and the command goes ahead.
      if (!(Argument_Fits<P>(arguments[I]) && ...)) return kWrongType;
      // The function pointer is read at each run, not at registration, so the table must be bound
      // by the time a line runs.
      const auto fn = calls->*member;
      if constexpr (std::is_void_v<R>) {
        fn(Argument_As<P>(arguments[I])...);
      } else {
        Print_Result<R>(out, fn(Argument_As<P>(arguments[I])...), print);
      }
      // Says only that the call was made. A failure the function reports in its result is printed
      // like any other value and does not become an error of the runner.
      return kRan;
    }(std::index_sequence_for<P...>{});
  };
  return Command{name, static_cast<int>(sizeof...(P)), std::move(callback)};
}

// F_Put_IEEEAddr64_to_Gang_Buffer( target, "hex" ) and
// F_Put_IEEEAddr64_to_Buffer( "hex" ): the text's value as its low and
// high 32 bits; nothing printed.
Command Put_Ieee_Gang(const YqdSelCalls* calls, std::FILE* /*out*/) {
  // Written by hand because one typed text becomes two 32-bit arguments, while Call pairs each
  // typed argument with exactly one parameter.
  auto callback = [=](const Arguments& arguments) -> int {
    if (arguments.size() != 2) return kWrongCount;
    if (arguments[0].type != CallArgument::Type::kInteger || arguments[1].type != CallArgument::Type::kText)
      return kWrongType;
    const uint64_t value = Ieee_From_Text(arguments[1].text);
    // The low half goes first: "0x1122334455667788" is passed as 0x55667788, then 0x11223344. The
    // target number keeps only its low 8 bits.
    calls->F_Put_IEEEAddr64_to_Gang_Buffer(static_cast<uint8_t>(arguments[0].integer),
                                           static_cast<uint32_t>(value), static_cast<uint32_t>(value >> 32));
    return kRan;
  };
  return Command{"F_Put_IEEEAddr64_to_Gang_Buffer", 2, std::move(callback)};
}

// Splits the text as the gang form does, but there is no target number, so the text is argument 0
// and the count is 1.
Command Put_Ieee_Single(const YqdSelCalls* calls, std::FILE* /*out*/) {
  auto callback = [=](const Arguments& arguments) -> int {
    if (arguments.size() != 1) return kWrongCount;
    if (arguments[0].type != CallArgument::Type::kText) return kWrongType;
    const uint64_t value = Ieee_From_Text(arguments[0].text);
    calls->F_Put_IEEEAddr64_to_Buffer(static_cast<uint32_t>(value), static_cast<uint32_t>(value >> 32));
    return kRan;
  };
  return Command{"F_Put_IEEEAddr64_to_Buffer", 1, std::move(callback)};
}

// Has a function of its own because the rows made by CALLDEMO_CALL print by result type, and this
// one needs the volts form.
Command Vcc(const YqdSelCalls* calls, std::FILE* out) {
  return Call("F_Get_Targets_Vcc", &YqdSelCalls::F_Get_Targets_Vcc, calls, out, Print::kVolts);
}

// A command made for one processor: the calls it reaches and where it prints.
using MakeCommand = Command (*)(const YqdSelCalls* calls, std::FILE* out);

// Holds a plain function pointer instead of a finished Command, which lets the table be constexpr;
// the calls and the stream are supplied only when Commands_Of runs.
struct CommandEntry {
  In in;
  MakeCommand make;
};

// Builds the typed name and the member from the same token, so they cannot differ: Trace_ON gives
// "F_Trace_ON" and &YqdSelCalls::F_Trace_ON. The lambda must capture nothing, or it would not
// convert to MakeCommand.
#define CALLDEMO_CALL(fn) \
  [](const YqdSelCalls* calls, std::FILE* out) { return Call("F_" #fn, &YqdSelCalls::F_##fn, calls, out); }

// The commands of both editions in the order they are registered; each
// says which edition has it.
constexpr CommandEntry kCommands[] = {
    {kInBoth,   CALLDEMO_CALL(Trace_ON)},
    {kInBoth,   CALLDEMO_CALL(Trace_OFF)},
    {kInBoth,   CALLDEMO_CALL(OpenInstances)},
    {kInBoth,   CALLDEMO_CALL(CloseInstances)},
    {kInBoth,   CALLDEMO_CALL(OpenInstancesAndYQDs)},
    {kInBoth,   CALLDEMO_CALL(Set_YQD_index)},
    {kInBoth,   CALLDEMO_CALL(Get_YQD_index)},
    {kInBoth,   CALLDEMO_CALL(LastStatus)},
    {kInBoth,   CALLDEMO_CALL(DLLTypeVer)},
    {kInBoth,   CALLDEMO_CALL(Multi_DLLTypeVer)},
    {kInBoth,   CALLDEMO_CALL(Check_YQD_access)},
    {kInBoth,   CALLDEMO_CALL(Get_YQD_SN)},
    {kInBoth,   CALLDEMO_CALL(APIDLL_Directory)},
    {kInBoth,   CALLDEMO_CALL(Initialization)},
    {kInBoth,   CALLDEMO_CALL(DispSetup)},
    {kInBoth,   CALLDEMO_CALL(Close_All)},
    {kInBoth,   CALLDEMO_CALL(Power_Target)},
    {kInBoth,   CALLDEMO_CALL(Reset_Target)},
    {kInBoth,   CALLDEMO_CALL(Report_Message)},
    {kInBoth,   CALLDEMO_CALL(ReadCodeFile)},
    {kInBoth,   CALLDEMO_CALL(Get_CodeCS)},
    {kInBoth,   CALLDEMO_CALL(ConfigFileLoad)},
    {kInBoth,   CALLDEMO_CALL(SetConfig)},
    {kInBoth,   CALLDEMO_CALL(GetConfig)},
    {kInGang,   CALLDEMO_CALL(Put_Byte_to_Gang_Buffer)},
    {kInGang,   CALLDEMO_CALL(Get_Byte_from_Gang_Buffer)},
    {kInSingle, CALLDEMO_CALL(Put_Byte_to_Buffer)},
    {kInSingle, CALLDEMO_CALL(Get_Byte_from_Buffer)},
    {kInBoth,   CALLDEMO_CALL(Clr_Code_Buffer)},
    {kInBoth,   CALLDEMO_CALL(Put_Byte_to_Code_Buffer)},
    {kInBoth,   CALLDEMO_CALL(Get_Byte_from_Code_Buffer)},
    {kInGang,   Put_Ieee_Gang},
    {kInGang,   CALLDEMO_CALL(Get_IEEEAddr64_from_Gang_Buffer)},
    {kInGang,   CALLDEMO_CALL(Get_Lock_Bits)},
    {kInSingle, Put_Ieee_Single},
    {kInSingle, CALLDEMO_CALL(Get_IEEEAddr64_from_Buffer)},
    {kInBoth,   CALLDEMO_CALL(AutoProgram)},
    {kInBoth,   CALLDEMO_CALL(Verify_Lock_Bits)},
    {kInBoth,   CALLDEMO_CALL(Memory_Erase)},
    {kInBoth,   CALLDEMO_CALL(Memory_Blank_Check)},
    {kInBoth,   CALLDEMO_CALL(Memory_Write)},
    {kInBoth,   CALLDEMO_CALL(Memory_Verify)},
    {kInGang,   CALLDEMO_CALL(Gang_Flash_Read)},
    {kInSingle, CALLDEMO_CALL(Memory_Read)},
    {kInBoth,   CALLDEMO_CALL(Write_IEEE_Address)},
    {kInBoth,   CALLDEMO_CALL(Read_IEEE_Address)},
    {kInSingle, CALLDEMO_CALL(Write_Lock_Bits)},
    {kInBoth,   CALLDEMO_CALL(Open_Target_Device)},
    {kInBoth,   CALLDEMO_CALL(Close_Target_Device)},
    {kInBoth,   CALLDEMO_CALL(Segment_Erase)},
    {kInBoth,   CALLDEMO_CALL(Sectors_Blank_Check)},
    {kInBoth,   CALLDEMO_CALL(Copy_Buffer_to_Flash)},
    {kInGang,   CALLDEMO_CALL(Copy_Gang_Buffer_to_Flash)},
    {kInGang,   CALLDEMO_CALL(Copy_Flash_to_Gang_Buffer)},
    {kInGang,   CALLDEMO_CALL(Write_Lock_Bits)},
    {kInSingle, CALLDEMO_CALL(Copy_Flash_to_Buffer)},
    {kInBoth,   CALLDEMO_CALL(Write_Byte_to_XRAM)},
    {kInSingle, CALLDEMO_CALL(Read_Byte_from_XRAM)},
    {kInBoth,   CALLDEMO_CALL(Write_Byte_to_direct_RAM)},
    {kInSingle, CALLDEMO_CALL(Read_Byte_from_direct_RAM)},
    {kInBoth,   CALLDEMO_CALL(Copy_Buffer_to_XRAM)},
    {kInGang,   CALLDEMO_CALL(Copy_Gang_Buffer_to_XRAM)},
    {kInGang,   CALLDEMO_CALL(Copy_XRAM_to_Gang_Buffer)},
    {kInSingle, CALLDEMO_CALL(Copy_XRAM_to_Buffer)},
    {kInBoth,   CALLDEMO_CALL(Copy_Buffer_to_direct_RAM)},
    {kInGang,   CALLDEMO_CALL(Copy_Gang_Buffer_to_direct_RAM)},
    {kInGang,   CALLDEMO_CALL(Copy_direct_RAM_to_Gang_Buffer)},
    {kInSingle, CALLDEMO_CALL(Copy_direct_RAM_to_Buffer)},
    {kInBoth,   CALLDEMO_CALL(Set_PC_and_RUN)},
    {kInGang,   CALLDEMO_CALL(Copy_MCU_Data_to_Buffer)},
    {kInGang,   CALLDEMO_CALL(Get_MCU_Data_from_Buffer)},
    {kInSingle, CALLDEMO_CALL(Get_MCU_Data)},
    {kInBoth,   Vcc},
    {kInGang,   CALLDEMO_CALL(Get_Targets_Result)},
    {kInGang,   CALLDEMO_CALL(Get_Active_Targets_Mask)},
    {kInBoth,   CALLDEMO_CALL(Disable_YQD_index)},
    {kInBoth,   CALLDEMO_CALL(Enable_YQD_index)},
};

#undef CALLDEMO_CALL

// Keeps the table's order, which becomes the order of registration. F_Write_Lock_Bits has two rows
// at different places, one per edition, so each edition still receives it once.
std::vector<Command> Commands_Of(In edition, const YqdSelCalls* calls, std::FILE* out) {
  std::vector<Command> commands;
  for (const CommandEntry& entry : kCommands) {
    if ((entry.in & edition) != 0) commands.push_back(entry.make(calls, out));
  }
  return commands;
}

// The help lines of both editions in the order they print; each says which
// edition shows it.

struct HelpLine {
  // Same bits as in the command table, but nothing links the two tables: a command added to
  // kCommands appears in the help only if a line is added here too.
  In in;
  std::string_view text;
};

// Each text carries its own line end, because Collect_Help joins the lines without adding anything
// between them.
constexpr HelpLine kHelpLines[] = {
    {kInBoth,   " syntax   ( parameter-1, parameter-2 ....)\n"},
    {kInBoth,   "== List of command line instructions  ====\n"},
    {kInBoth,   "quit()\n"},
    {kInBoth,   "help()\n"},
    {kInBoth,   "F_Trace_ON()\n"},
    {kInBoth,   "F_Trace_OFF()\n"},
    {kInBoth,   "F_OpenInstances( no )\n"},
    {kInBoth,   "F_CloseInstances()\n"},
    {kInBoth,   "F_OpenInstancesAndYQDs( \"FileName\" )\n"},
    {kInBoth,   "F_Set_YQD_index( yqd )\n"},
    {kInBoth,   "F_Get_YQD_index()\n"},
    {kInBoth,   "F_LastStatus( yqd )\n"},
    {kInBoth,   "F_DLLTypeVer()\n"},
    {kInBoth,   "F_Multi_DLLTypeVer()\n"},
    {kInBoth,   "F_Check_YQD_access(index )\n"},
    {kInBoth,   "F_Get_YQD_SN( yqd )\n"},
    {kInBoth,   "F_APIDLL_Directory( \"APIDLLpath\" )\n"},
    {kInBoth,   "F_Initialization()\n"},
    {kInBoth,   "F_DispSetup()\n"},
    {kInBoth,   "F_Close_All()\n"},
    {kInBoth,   "F_Power_Target( OnOff )\n"},
    {kInBoth,   "F_Reset_Target()\n"},
    {kInBoth,   "F_Report_Message()\n"},
    {kInBoth,   "F_ReadCodeFile( file_format, \"FileName\" )\n"},
    {kInBoth,   "F_Get_CodeCS( dest )\n"},
    {kInGang,   "F_ReadPasswFile( file_format, \"FileName\" )\n"},
    {kInBoth,   "F_ConfigFileLoad( \"filename\" )\n"},
    {kInBoth,   "F_SetConfig( index, data )\n"},
    {kInBoth,   "F_GetConfig( index )\n"},
    {kInGang,   "F_Put_Byte_to_Gang_Buffer( target_no, addr, data )\n"},
    {kInGang,   "F_Get_Byte_from_Gang_Buffer( target_no, addr )\n"},
    {kInSingle, "F_Put_Byte_to_Buffer( addr, data )\n"},
    {kInSingle, "F_Get_Byte_from_Buffer( addr )\n"},
    {kInBoth,   "F_Clr_Code_Buffer()\n"},
    {kInBoth,   "F_Put_Byte_to_Code_Buffer( addr, data )\n"},
    {kInGang,   "F_Put_IEEEAddr64_to_Gang_Buffer( target_no, \"Hex data string\")\n"},
    {kInGang,   "F_Get_IEEEAddr64_from_Gang_Buffer( target_no )\n"},
    {kInGang,   "F_Get_Lock_Bits( target_no )\n"},
    {kInSingle, "F_Get_Byte_from_Code_Buffer( addr )\n"},
    {kInSingle, "F_Put_IEEEAddr64_to_Buffer( \"Hex data string\")\n"},
    {kInSingle, "F_Get_IEEEAddr64_from_Buffer()\n"},
    {kInBoth,   "F_AutoProgram( 0 )\n"},
    {kInBoth,   "F_Verify_Lock_Bits()\n"},
    {kInBoth,   "F_Memory_Erase( mode )\n"},
    {kInBoth,   "F_Memory_Blank_Check()\n"},
    {kInBoth,   "F_Memory_Write( mode )\n"},
    {kInBoth,   "F_Memory_Verify( mode )\n"},
    {kInGang,   "F_Gang_Flash_Read()\n"},
    {kInSingle, "F_Memory_Read()\n"},
    {kInBoth,   "F_Write_IEEE_Address()\n"},
    {kInBoth,   "F_Read_IEEE_Address()\n"},
    {kInSingle, "F_Write_Lock_Bits()\n"},
    {kInBoth,   "F_Open_Target_Device()\n"},
    {kInBoth,   "F_Close_Target_Device()\n"},
    {kInBoth,   "F_Segment_Erase( address )\n"},
    {kInBoth,   "F_Sectors_Blank_Check( start_addr, stop_addr )\n"},
    {kInBoth,   "F_Copy_Buffer_to_Flash( start_addr, size )\n"},
    {kInGang,   "F_Copy_Gang_Buffer_to_Flash( start_addr, size )\n"},
    {kInBoth,   "F_Flash_to_Gang_Buffer( start_addr, size )\n"},
    {kInGang,   "F_Write_Lock_Bits()\n"},
    {kInBoth,   "F_Write_Byte_to_XRAM( addr, data )\n"},
    {kInSingle, "F_Read_Byte_from_XRAM( addr )\n"},
    {kInBoth,   "F_Write_Byte_to_direct_RAM( addr, data )\n"},
    {kInSingle, "F_Read_Byte_from_direct_RAM( addr )\n"},
    {kInBoth,   "F_Copy_Buffer_to_XRAM( start_addr, size )\n"},
    {kInGang,   "F_Copy_Gang_Buffer_to_XRAM( start_addr, size )\n"},
    {kInGang,   "F_Copy_XRAM_to_Gang_Buffer( start_addr, size )\n"},
    {kInSingle, "F_Copy_XRAM_to_Buffer( start_addr, size )\n"},
    {kInBoth,   "F_Copy_Buffer_to_direct_RAM( start_addr, size )\n"},
    {kInGang,   "F_Copy_Gang_Buffer_to_direct_RAM( start_addr, size )\n"},
    {kInGang,   "F_Copy_direct_RAM_to_Gang_Buffer( start_addr, size )\n"},
    {kInSingle, "F_Copy_direct_RAM_to_Buffer( start_addr, size )\n"},
    {kInBoth,   "F_Set_PC_and_RUN( xram_en, PC_addr )\n"},
    {kInGang,   "F_Copy_MCU_Data_to_Buffer( type )\n"},
    {kInGang,   "F_Get_MCU_Data_from_Buffer( target_no )\n"},
    {kInSingle, "F_Get_MCU_Data( type )\n"},
    {kInBoth,   "F_Get_Targets_Vcc()\n"},
    {kInGang,   "F_Get_Targets_Result()\n"},
    {kInGang,   "F_Get_Active_Targets_Mask()\n"},
    {kInBoth,   "F_Disable_YQD_index( yqd )\n"},
    {kInBoth,   "F_Enable_YQD_index( yqd )\n"},
};

std::string Collect_Help(In edition) {
  std::string text;
  for (const HelpLine& line : kHelpLines) {
    if ((line.in & edition) != 0) text += line.text;
  }
  return text;
}

}  // namespace

// Both texts are built on the first call and kept until the program ends, so the returned view
// stays valid; the "help" callback relies on that.
std::string_view Help_Text(Edition edition) {
  static const std::string gang = Collect_Help(kInGang);
  static const std::string single = Collect_Help(kInSingle);
  return edition == Edition::kGang ? gang : single;
}

// Takes the stream from the processor, so that results and the processor's own messages come out
// in one place and in order.
void Register_Commands(CallProcessor* processor, Edition edition, const YqdSelCalls* calls) {
  std::FILE* const out = processor->out();
  std::vector<Command> commands =
      Commands_Of(edition == Edition::kGang ? kInGang : kInSingle, calls, out);
  for (Command& command : commands) {
    // The callback is moved out, which leaves the local command without one; the vector is not
    // used again after this loop.
    processor->RegisterFunction(command.name, std::move(command.callback), command.parameterCount);
  }
  const std::string_view help = Help_Text(edition);
  // The callback holds a view, not a copy, of the help text. It is written by length, in one
  // piece, and no further line end is added.
  processor->RegisterFunction(
      "help",
      [out, help](const Arguments&) {
        std::fwrite(help.data(), 1, help.size(), out);
        return int{kRan};
      },
      0);
}

int Run_Demo(Edition edition, const YqdSelCalls* calls, std::FILE* in, std::FILE* out) {
  // Its constructor registers "echo" and "quit", so these stand before the edition's commands and
  // would win over a later entry of the same name.
  CallProcessor processor(out);
  Register_Commands(&processor, edition, calls);
  std::fputs("This is a command line function call demo.\n", out);
  std::string line;
  for (;;) {
    std::fputs("> ", out);
    // The prompt has no line end, so a buffered stream could hold it back while the program
    // already waits for input. This also sends out whatever the previous line printed.
    std::fflush(out);
    // A line over the limit is refused whole, without being held whole.
    const LineRead read = ReadLine(in, &line);
    if (read == LineRead::kEnd) return 0;
    // A line that fails to parse or to run still yields kGoOn, so an error never ends the loop;
    // only "quit" does.
    if (processor.ExecuteLine(line) == CallProcessor::LineEnd::kQuit) {
      std::fflush(out);
      return 0;
    }
    // Checked after running, so that a last line without a line end is still executed. Input
    // "a\nb" runs both lines and ends here without a third prompt.
    if (read == LineRead::kLastLine) return 0;
  }
}

}  // namespace calldemo
