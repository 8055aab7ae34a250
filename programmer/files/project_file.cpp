#include "programmer/files/project_file.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cstring>
#include <optional>

#include "engine/code/code_file.h"
#include "engine/util/files.h"
#include "engine/util/numbers.h"
#include "engine/util/text.h"
#include "platform/os/fingerprint.h"
#include "platform/os/whole_file.h"
#include "programmer/edition/app_state.h"
#include "programmer/files/setup_file.h"

namespace programmer {

uint8_t g_scrambleState[kScrambleStateSize];
size_t g_scrambleHead = 0;
ProjectCrcMode g_projectCrcMode = ProjectCrcMode::kOff;
uint16_t g_projectCrc = 0xFFFF;
bool g_projectScrambling = false;

int32_t g_projectMode = kProjectAnyPc;
std::string g_projectPath;
std::string g_unlockMarker;

namespace {

// ------------------------------------------------ the format's constants
// These values are the project file format: a build with other values
// reads none of the projects of this one. Never change them.

// The state every key setup starts from.
constexpr std::array<uint8_t, kScrambleStateSize> kBaseKey = {
    0x5B, 0xE1, 0x07, 0x9C, 0x33, 0xD8, 0x6A, 0x12, 0xF4, 0x81, 0x2D, 0xB6, 0x48, 0x7F, 0xC3, 0x0E,
    0x95, 0x61, 0xAA, 0x1C, 0xE7, 0x3B, 0x50, 0xD2, 0x8F, 0x26, 0x74, 0xC9, 0x0B, 0xBD, 0x69, 0xF3};
// Turns a state-derived byte into a key byte (its two nibbles each pick a
// row; the rows are combined by exclusive-or).
constexpr std::array<uint8_t, 16> kKeyTable = {0x3A, 0xC5, 0x1F, 0x96, 0x6D, 0xE2, 0x58, 0xB1,
                                               0x07, 0x7C, 0xA9, 0x44, 0xD3, 0x2E, 0x8B, 0xF0};
// The three state bytes combined for each key byte.
constexpr size_t kTap1 = 2;
constexpr size_t kTap2 = 13;
constexpr size_t kTap3 = 27;
// Where the second key text goes (8 bytes).
constexpr size_t kTextOffset = 20;
constexpr size_t kTextMax = 8;
// The priming run after each key setup.
constexpr char kFiller = 'Q';
constexpr int kPrimingSteps = 97;

constexpr uint8_t kFirstScrambled = 32;
constexpr uint8_t kLastScrambled = 159;

std::array<uint16_t, 256> g_crcTable{};
bool g_crcTableBuilt = false;

[[gnu::always_inline]] inline uint16_t CrcStep(uint16_t crc, uint8_t c) {
  return static_cast<uint16_t>((crc << 8) ^ g_crcTable[((crc >> 8) ^ c) & 0xFF]);
}

// The loaded setup came from a locked or protected project.
bool g_loadedProtected = false;

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

std::string Keyword8(std::string_view keyword) {
  return std::string(keyword.substr(0, kProjectKeywordMax));
}

// The blank-separated tokens of a plain line: how many there are, and the
// first three, which are all a project line is judged by (each ends at a
// blank, a tab or the line's end).
struct LineTokens {
  size_t count = 0;
  std::array<std::string_view, 3> first{};
};

LineTokens Tokens(std::string_view text) {
  LineTokens tokens;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    size_t j = i;
    while (j < text.size() && text[j] != ' ' && text[j] != '\t') ++j;
    if (j > i) {
      if (tokens.count < tokens.first.size()) tokens.first[tokens.count] = text.substr(i, j - i);
      ++tokens.count;
    }
    i = j;
  }
  return tokens;
}

// Whether `text` holds a control character (below 32), every byte looked
// at alike. Out of line, so that the fuzz build can leave it without
// coverage hooks (cmake/fuzz_coverage_ignore.txt).
[[gnu::noinline]] bool HasControlCharacter(std::string_view text) {
  unsigned below = 0;
  for (const char c : text) below |= static_cast<uint8_t>(c) < 32 ? 1U : 0U;
  return below != 0;
}

bool AllDigits(std::string_view text, bool hex) {
  if (text.empty()) return false;
  return std::all_of(text.begin(), text.end(), [hex](char c) {
    return hex ? Hex_Digit(static_cast<unsigned char>(c)) <= 15 : (c >= '0' && c <= '9');
  });
}

// Scrambling and the CRC mode go back to off however a read or write ends.
struct ScramblingSession {
  explicit ScramblingSession(ProjectCrcMode mode) {
    g_projectScrambling = true;
    g_projectCrcMode = mode;
  }
  ~ScramblingSession() {
    g_projectScrambling = false;
    g_projectCrcMode = ProjectCrcMode::kOff;
    std::memset(g_scrambleState, 0, sizeof g_scrambleState);
    g_scrambleHead = 0;
  }
  ScramblingSession(const ScramblingSession&) = delete;
  ScramblingSession& operator=(const ScramblingSession&) = delete;
};

}  // namespace

// ------------------------------------------------------------- scrambler

void Project_Crc_Init() {
  if (!g_crcTableBuilt) {
    for (uint32_t i = 0; i < 256; ++i) {
      uint16_t crc = static_cast<uint16_t>(i << 8);
      for (int bit = 0; bit < 8; ++bit) {
        crc = (crc & 0x8000) != 0 ? static_cast<uint16_t>((crc << 1) ^ 0x1021)
                                  : static_cast<uint16_t>(crc << 1);
      }
      g_crcTable[i] = crc;
    }
    g_crcTableBuilt = true;
  }
  g_projectCrc = 0xFFFF;
}

void Project_Crc_Update(uint8_t c) {
  g_projectCrc = CrcStep(g_projectCrc, c);
}

namespace {

static_assert((kScrambleStateSize & (kScrambleStateSize - 1)) == 0);
constexpr size_t kRing = kScrambleStateSize - 1;
static_assert(kScrambleStateSize == 32 && kTap1 < 32 && kTap2 < 32 && kTap3 < 32);
static_assert(std::endian::native == std::endian::little);

// The key byte of each state-derived byte: the rows of the key table that
// its two nibbles pick, combined.
constexpr std::array<uint8_t, 256> kKeyBytes = [] {
  std::array<uint8_t, 256> bytes{};
  for (size_t d = 0; d < bytes.size(); ++d) {
    bytes[d] = static_cast<uint8_t>(kKeyTable[d & 0x0F] ^ kKeyTable[d >> 4]);
  }
  return bytes;
}();

// The ring as seen from its head: byte i is g_scrambleState[(head + i) %
// 32], held in four words (byte i at bits 8 (i % 8) of word i / 8). A step
// shifts the new byte in at the front, which is what moving the head back
// by one and storing the byte there does to the ring.
class ScrambleWindow {
 public:
  ScrambleWindow() {
    const size_t h = g_scrambleHead & kRing;
    uint8_t bytes[kScrambleStateSize];
    std::memcpy(bytes, g_scrambleState + h, kScrambleStateSize - h);
    std::memcpy(bytes + (kScrambleStateSize - h), g_scrambleState, h);
    std::memcpy(words_, bytes, sizeof bytes);
  }
  // Back into the ring, whose head is now `head`.
  void Store(size_t head) const {
    uint8_t bytes[kScrambleStateSize];
    std::memcpy(bytes, words_, sizeof bytes);
    std::memcpy(g_scrambleState + head, bytes, kScrambleStateSize - head);
    std::memcpy(g_scrambleState, bytes + (kScrambleStateSize - head), head);
    g_scrambleHead = head;
  }
  // The step's helpers are always inlined: the scrambler runs a character
  // at a time, and a call for each would cost more than its work.
  template <size_t kIndex>
  [[gnu::always_inline]] uint8_t Byte() const {
    return static_cast<uint8_t>(words_[kIndex / 8] >> (8 * (kIndex % 8)));
  }
  [[gnu::always_inline]] void Push(uint8_t k) {
    words_[3] = words_[3] << 8 | words_[2] >> 56;
    words_[2] = words_[2] << 8 | words_[1] >> 56;
    words_[1] = words_[1] << 8 | words_[0] >> 56;
    words_[0] = words_[0] << 8 | k;
  }

 private:
  uint64_t words_[4];
};

// One character through the scrambler, with the CRC in `crc` kept as
// `kMode` asks; `steps` counts the characters that moved it.
template <ProjectCrcMode kMode>
[[gnu::always_inline]] inline char ScrambleStep(char ch, ScrambleWindow& window, size_t& steps,
                                                uint16_t& crc) {
  // Characters outside 32..159 pass unchanged and uncounted.
  const uint8_t c = static_cast<uint8_t>(ch == '\t' ? ' ' : ch);
  const uint8_t plain = static_cast<uint8_t>(c - kFirstScrambled);
  if (plain > kLastScrambled - kFirstScrambled) return ch;
  if constexpr (kMode == ProjectCrcMode::kPlainInput) crc = CrcStep(crc, c);
  const uint8_t d = window.Byte<kTap1>() ^ window.Byte<kTap2>() ^ window.Byte<kTap3>();
  const uint8_t k = kKeyBytes[d];
  window.Push(k);
  ++steps;
  const uint8_t o = static_cast<uint8_t>(((k ^ plain) & 0x7F) + kFirstScrambled);
  if constexpr (kMode == ProjectCrcMode::kOutput) crc = CrcStep(crc, o);
  return static_cast<char>(o);
}

template <ProjectCrcMode kMode>
void ScrambleText(std::string_view in, char* out) {
  ScrambleWindow window;
  size_t steps = 0;
  uint16_t crc = g_projectCrc;
  const char* c = in.data();
  for (size_t left = in.size(); left != 0; --left) {
    *out++ = ScrambleStep<kMode>(*c++, window, steps, crc);
  }
  window.Store((g_scrambleHead - steps) & kRing);
  g_projectCrc = crc;
}

// `in` scrambled into `out`, as many characters, as g_projectCrcMode asks.
void ScrambleInto(std::string_view in, char* out) {
  switch (g_projectCrcMode) {
    case ProjectCrcMode::kPlainInput:
      ScrambleText<ProjectCrcMode::kPlainInput>(in, out);
      break;
    case ProjectCrcMode::kOutput:
      ScrambleText<ProjectCrcMode::kOutput>(in, out);
      break;
    default:
      ScrambleText<ProjectCrcMode::kOff>(in, out);
      break;
  }
}

}  // namespace

void Project_Scramble_Key(std::string_view password, std::string_view text) {
  const ProjectCrcMode mode = g_projectCrcMode;
  g_projectCrcMode = ProjectCrcMode::kOff;
  std::copy(kBaseKey.begin(), kBaseKey.end(), g_scrambleState);
  g_scrambleHead = 0;
  for (size_t i = 0; i < std::min(text.size(), kTextMax); ++i) {
    g_scrambleState[kTextOffset + i] ^= static_cast<uint8_t>(text[i]);
  }
  for (size_t i = 0; i < std::min(password.size(), kProjectPasswordMax); ++i) {
    g_scrambleState[i] ^= static_cast<uint8_t>(password[i]);
  }
  char priming[kPrimingSteps];
  std::memset(priming, kFiller, sizeof priming);
  ScrambleInto(std::string_view(priming, sizeof priming), priming);
  g_projectCrcMode = mode;
}

char Project_Scramble_Char(char ch) {
  char out = ch;
  ScrambleInto(std::string_view(&ch, 1), &out);
  return out;
}

void Project_Scramble_Text(std::string_view in, std::string& out) {
  const size_t at = out.size();
  out.resize(at + in.size());
  ScrambleInto(in, out.data() + at);
}

bool Project_Write_Line(std::string_view line, std::string& out) {
  if (line.size() > kProjectLineMax) return false;
  // Control characters pass the scrambler unchanged and uncounted: the
  // reader takes them for damage (and a line end would split the line).
  for (char c : line) {
    if (static_cast<uint8_t>(c) < 32 && c != '\t') return false;
  }
  if (g_projectScrambling) {
    Project_Scramble_Text(line, out);
  } else {
    out.append(line);
  }
  out += "\r\n";
  return true;
}

// ---------------------------------------------------------------- writing

std::string Project_File_Text(const ProjectSaveRequest& request, std::string* error) {
  const std::string keyword = Keyword8(request.programKeyword);
  ScramblingSession session(ProjectCrcMode::kPlainInput);
  Project_Crc_Init();
  std::string text;
  std::string refused;
  auto line = [&](std::string_view l) {
    if (!refused.empty()) return;
    if (!Project_Write_Line(l, text)) refused = std::string(l.substr(0, 80));
  };
  char buffer[64];

  Project_Scramble_Key("", "");
  line("DestinationTarget " + keyword + " " + request.programName);
  Project_Scramble_Key("", keyword);
  std::snprintf(buffer, sizeof buffer, "%s %1.1i", "ProjectMode", request.mode);
  line(buffer);
  Project_Scramble_Key(request.unlockKeyText, "");
  g_projectCrcMode = ProjectCrcMode::kOutput;
  line(kProjectUnlockMarker);
  g_projectCrcMode = ProjectCrcMode::kPlainInput;
  Project_Scramble_Key(request.projectKeyText, keyword);
  line(kProjectMakerLine);
  line(kProjectTitleLine);
  std::snprintf(buffer, sizeof buffer, "%s %1.1Xi ", "ProjectLockOptions",
                static_cast<unsigned>(request.lockOptions & kLockStoredBits));
  line(buffer);
  Setup_Write_Keys([&](const std::string& l) { line(l); });
  line("[EndOfConfiguration]");
  line("[CodeContents]");
  const std::string code = Code_Main_File_Text(kCodeFileIntelHex);
  size_t start = 0;
  while (start < code.size()) {
    size_t end = code.find("\r\n", start);
    if (end == std::string::npos) end = code.size();
    if (end > start) line(std::string_view(code).substr(start, end - start));
    start = end + 2;
  }
  line("[ProjectCheckSum]");
  std::snprintf(buffer, sizeof buffer, "%8.8X", static_cast<unsigned>(g_projectCrc));
  line(buffer);

  if (!refused.empty()) {
    if (error != nullptr) {
      *error =
          "Project File not written.\r\n\r\nA line of the project would be longer than 1024 "
          "characters or hold a control character, and could not be read back:\r\n\r\n" +
          refused + " ...";
    }
    return {};
  }
  return text;
}

int32_t Project_File_Write(const std::string& path, const ProjectSaveRequest& request,
                           std::string* error) {
  std::string text = Project_File_Text(request, error);
  if (text.empty()) return 0;
  std::string why;
  const bool written = platform::os::ReplaceFileWhole(path, text, &why);
  if (!written && error != nullptr) *error = "Open File or Write File Error\r\n\r\n" + path;
  return written ? 1 : 0;
}

// ---------------------------------------------------------------- reading

std::string Project_Terminated(const std::string& first) {
  return first + "\r\n\r\nProject terminated.";
}

namespace {

// The content of a parse, in the room of the last one: its image cleared
// over the span it holds, its setup lines lent to this parse's.
void ReuseContent(ProjectContent& content) {
  std::unique_ptr<CodeImage> image = std::move(content.code);
  if (image) {
    Code_Image_Clear(*image);
  } else {
    image = Code_Image_New();
  }
  std::vector<std::string> lines = std::move(content.setupLines);
  std::vector<std::string> spare = std::move(content.spareLines);
  content = ProjectContent{};
  content.code = std::move(image);
  content.setupLines = std::move(lines);
  content.spareLines = std::move(spare);
}

// The setup lines of a parse: each takes the room of a line of the last
// parse (or of a spare one); the lines left over are kept aside, empty,
// for the next parse.
class SetupLineStore {
 public:
  explicit SetupLineStore(ProjectContent& content) : content_(content) {}
  ~SetupLineStore() {
    std::vector<std::string>& lines = content_.setupLines;
    for (size_t k = count_; k < lines.size(); ++k) {
      lines[k].clear();
      content_.spareLines.emplace_back().swap(lines[k]);
    }
    lines.resize(count_);
  }
  SetupLineStore(const SetupLineStore&) = delete;
  SetupLineStore& operator=(const SetupLineStore&) = delete;

  void Add(std::string_view line) {
    std::vector<std::string>& lines = content_.setupLines;
    if (count_ == lines.size()) {
      std::vector<std::string>& spare = content_.spareLines;
      lines.emplace_back();
      if (!spare.empty()) {
        lines.back().swap(spare.back());
        spare.pop_back();
      }
    }
    lines[count_++].assign(line);
  }

 private:
  ProjectContent& content_;
  size_t count_ = 0;
};

// Reads a project line by line. Each step gives the parse's result once
// it has one (0 failed, 1 every check passed), nothing while it goes on.
class ProjectParser {
 public:
  ProjectParser(std::string_view keyword, const ProjectReadHooks& hooks, ProjectContent& content)
      : keyword_(Keyword8(keyword)), hooks_(hooks), content_(content), setupLines_(content) {
    code_.into = content.code.get();
  }
  ~ProjectParser() { Wipe_Secret(projectKey_); }
  ProjectParser(const ProjectParser&) = delete;
  ProjectParser& operator=(const ProjectParser&) = delete;

  int32_t Parse(std::FILE* file) {
    Line_Reader_Reset();
    for (;;) {
      const int length = Line_Read(0, file);
      if (length <= 0) break;
      const std::optional<int32_t> result = Line(length);
      if (result) return *result;
    }
    return *Fail(Project_Terminated("Corrupted project file.   "));
  }

 private:
  using Result = std::optional<int32_t>;

  Result Fail(const std::string& text) const {
    if (hooks_.showError) hooks_.showError(text);
    return 0;
  }

  // A line that the right key would have made plain.
  Result WrongKey() const {
    if (content_.mode == kProjectPassword)
      return Fail(Project_Terminated("Password is incorrect."));
    if (content_.mode == kProjectThisPc) {
      return Fail(
          Project_Terminated("The PC 'Hardware Fingerprint' number is incorrect.\r\n"
                             "Project has not been created for this PC."));
    }
    return Fail(Project_Terminated("Decryption error."));
  }

  // The line reader's current line of `length` characters.
  Result Line(int length) {
    ++lineNo_;
    const std::string_view raw(g_lineBuffer, static_cast<size_t>(length));
    // The writer never leaves a control character in a project; one here
    // was put in afterwards, where the checksum does not see it.
    if (HasControlCharacter(raw)) return Fail(Project_Terminated("Project file checksum error."));
    if (lineNo_ == 3) {
      // The unlock marker counts scrambled and stays so.
      content_.unlockMarker = std::string(raw.substr(0, kProjectMarkerMax));
      g_projectCrcMode = ProjectCrcMode::kPlainInput;
      ScrambleInto(raw, text_);
      g_projectCrcMode = ProjectCrcMode::kOutput;
      return std::nullopt;
    }
    if (lineNo_ == 1) {
      Project_Crc_Init();
      Project_Scramble_Key("", "");
    } else if (lineNo_ == 2) {
      Project_Scramble_Key("", keyword_);
    } else if (lineNo_ == 4) {
      Project_Scramble_Key(projectKey_, keyword_);
    }
    ScrambleInto(raw, text_);
    text_[raw.size()] = 0;
    const int left = Text_Skip_Separators(-1, text_);
    const std::string_view line(text_, static_cast<size_t>(std::max(left, 0)));
    switch (lineNo_) {
      case 1:
        return Destination(line);
      case 2:
        return Mode(line);
      case 4:
        return StartsWith(line, kProjectMakerLine) ? std::nullopt : WrongKey();
      case 5:
        return StartsWith(line, kProjectTitleLine) ? std::nullopt : WrongKey();
      case 6:
        return LockOptions(line);
      default:
        return Body(line, length);
    }
  }

  // Line 1: the program the project was made for.
  Result Destination(std::string_view line) const {
    if (!StartsWith(line, "DestinationTarget")) {
      return Fail("Project File format error.\r\nProject terminated.");
    }
    const LineTokens tokens = Tokens(line);
    if (tokens.count >= 2 && StartsWith(tokens.first[1], keyword_) && !keyword_.empty()) {
      return std::nullopt;
    }
    if (tokens.count < 3) return Fail("Project File format error.\r\nProject terminated.");
    const std::string program(tokens.first[2]);
    return Fail("Project File format is OK, but created for the\r\n" + program +
                " programming software.\r\nPlease use the " + program + " software." +
                "\r\n\r\n\r\nProject terminated.");
  }

  // Line 2: the mode, and with it the key of the lines from 4 on.
  Result Mode(std::string_view line) {
    const LineTokens tokens = Tokens(line);
    if (tokens.count < 2 || tokens.first[0] != "ProjectMode" ||
        !AllDigits(tokens.first[1], false) || tokens.first[1].size() > 3) {
      return Fail(Project_Terminated("Project File contents error."));
    }
    content_.mode = std::stoi(std::string(tokens.first[1]));
    if (content_.mode == kProjectAnyPc) {
      projectKey_.clear();
    } else if (content_.mode == kProjectPassword) {
      std::string password;
      const int32_t answer =
          hooks_.askPassword ? hooks_.askPassword("Enter project file's password.", password) : 0;
      projectKey_ = password;
      Wipe_Secret(password);
      if (answer != 1) return 0;
    } else if (content_.mode == kProjectThisPc) {
      projectKey_ = Pc_Fingerprint_Text(hooks_.fingerprint);
    } else {
      return Fail(Project_Terminated("Project mode contents error."));
    }
    return std::nullopt;
  }

  // Line 6: the lock options.
  Result LockOptions(std::string_view line) {
    if (!StartsWith(line, "ProjectLockOptions")) return WrongKey();
    const LineTokens tokens = Tokens(line);
    if (tokens.count < 2 || Hex_Digit(static_cast<unsigned char>(tokens.first[1][0])) > 15) {
      return Fail(Project_Terminated("Project Lock mode contents error."));
    }
    // The token ends at a blank, a tab or the line's end: no hexadecimal digit.
    content_.lockOptions =
        static_cast<int32_t>(Hex_To_U32(tokens.first[1].data())) & kLockStoredBits;
    return std::nullopt;
  }

  // The lines from 7 on: setup lines, the code, the checksum.
  Result Body(std::string_view line, int length) {
    if (line.empty()) return std::nullopt;
    if (checksumNext_) return Checksum(line);
    // Only a line that begins with '[' can be a section line: the others
    // are not compared with their names.
    const bool section = line[0] == '[';
    if (section && StartsWith(line, "[ProjectCheckSum]")) {
      expected_ = g_projectCrc;
      checksumNext_ = true;
      return std::nullopt;
    }
    if (!codePart_) {
      if (section &&
          (StartsWith(line, "[CodeContents]") || StartsWith(line, "[EndOfConfiguration]"))) {
        codePart_ = true;
      } else {
        setupLines_.Add(line);
      }
      return std::nullopt;
    }
    if (codeEnded_) return std::nullopt;
    for (size_t k = 0; k < line.size(); ++k) {
      lowered_[k] = static_cast<char>(std::tolower(static_cast<unsigned char>(line[k])));
    }
    lowered_[line.size()] = 0;
    const int32_t r = Code_Parse_Line(kCodeFileIntelHex, code_, lowered_, line.size(),
                                      length >= static_cast<int>(kLineMax));
    content_.codeWritten = code_.stored;
    if (r == kCodeLineError) return Fail(Project_Terminated("HEX Code contents error."));
    if (r == kCodeLineEnd) codeEnded_ = true;
    return std::nullopt;
  }

  // The line after [ProjectCheckSum]: the CRC of every line before.
  Result Checksum(std::string_view line) const {
    const LineTokens tokens = Tokens(line);
    if (tokens.count != 1 || tokens.first[0].size() != 8 || !AllDigits(tokens.first[0], true) ||
        Hex_To_U32(tokens.first[0].data()) != expected_) {
      return Fail(Project_Terminated("Project file checksum error."));
    }
    // A project ends with its checksum; the code must have ended before.
    if (!codeEnded_) return Fail(Project_Terminated("Corrupted project file.   "));
    return 1;
  }

  const std::string keyword_;
  const ProjectReadHooks& hooks_;
  ProjectContent& content_;
  SetupLineStore setupLines_;
  std::string projectKey_;
  int lineNo_ = 0;
  bool codePart_ = false;
  bool codeEnded_ = false;
  bool checksumNext_ = false;
  uint32_t expected_ = 0;
  CodeParseState code_;
  char text_[kLineMax + 1];
  char lowered_[kLineMax + 1];
};

}  // namespace

int32_t Project_File_Parse(std::FILE* file, std::string_view keyword, const ProjectReadHooks& hooks,
                           ProjectContent& content) {
  ReuseContent(content);
  ScramblingSession session(ProjectCrcMode::kOutput);
  ProjectParser parser(keyword, hooks, content);
  return parser.Parse(file);
}

void Project_Apply(const ProjectContent& content, const std::string& file) {
  g_projectMode = content.mode;
  g_app.projectLockOptions = content.lockOptions;
  g_unlockMarker = content.unlockMarker;
  g_loadedProtected = (content.lockOptions & kLockProject) != 0 || content.mode != kProjectAnyPc;
  for (const std::string& line : content.setupLines) {
    std::strncpy(g_lineBuffer, line.c_str(), kLineMax);
    g_lineBuffer[kLineMax] = 0;
    g_lineLength = static_cast<int>(std::strlen(g_lineBuffer));
    Setup_Parse_Line(file);
  }
  // The image as the project places it, on the page table of the device
  // the setup selected.
  Code_Clear_Main_Image();
  if (!content.code) return;
  Code_Image_Copy(g_code.image, *content.code);
  // Only pages that meet the image's span can hold a byte of it.
  const CodeSpan held = g_code.image.held;
  for (int32_t k = 0; k < g_code.pageCount; ++k) {
    PageRecord& page = g_code.pages[k];
    const int32_t first = std::max(page.start, held.first);
    const int32_t end = std::min(page.start + page.size, held.last + 1);
    for (int32_t a = first; a < end; ++a) {
      if (g_code.image.defined[a] != 0) {
        page.mainPresent = 1;
        break;
      }
    }
  }
  g_code.loaded = Code_Image_Count(g_code.image) > 0 ? 1 : 0;
}

int32_t Project_File_Read(const std::string& path, std::string_view keyword,
                          const ProjectReadHooks& hooks) {
  std::FILE* file = File_Open_Read(path.c_str());
  if (file == nullptr) {
    if (hooks.showError) hooks.showError("Open File or Read File Error\r\n\r\n" + path);
    return 0;
  }
  ProjectContent content;
  const int32_t result = Project_File_Parse(file, keyword, hooks, content);
  std::fclose(file);
  if (result != 1) return 0;
  if (hooks.beforeApply) hooks.beforeApply();
  Project_Apply(content, path);
  g_projectPath = path;
  Code_File_Set_Names(path);
  return 1;
}

// ---------------------------------------------------- the loaded project

bool Project_Unlock_Matches(std::string_view password) {
  const ProjectCrcMode mode = g_projectCrcMode;
  g_projectCrcMode = ProjectCrcMode::kOff;
  Project_Scramble_Key(password, "");
  std::string plain;
  Project_Scramble_Text(g_unlockMarker, plain);
  std::memset(g_scrambleState, 0, sizeof g_scrambleState);
  g_scrambleHead = 0;
  g_projectCrcMode = mode;
  return StartsWith(plain, kProjectUnlockMarker);
}

bool Project_Setup_Protected() {
  return g_loadedProtected;
}

void Project_Forget_Loaded() {
  g_loadedProtected = false;
  g_projectMode = kProjectAnyPc;
  g_unlockMarker.clear();
}

// ---------------------------------------------------------- fingerprint

uint32_t Pc_Fingerprint_Of(uint32_t c, uint32_t d, uint32_t e) {
  return c ^ d ^ e;
}

uint32_t Pc_Fingerprint() {
  return Pc_Fingerprint_Of(platform::os::VolumeSerialNumber('c'),
                           platform::os::VolumeSerialNumber('d'),
                           platform::os::VolumeSerialNumber('e'));
}

std::string Pc_Fingerprint_Text(uint32_t fingerprint) {
  char text[16];
  std::snprintf(text, sizeof text, "%4.4X-%4.4X", fingerprint >> 16, fingerprint & 0xFFFF);
  return text;
}

void Wipe_Secret(std::string& secret) {
  volatile char* p = secret.data();
  for (size_t i = 0; i < secret.size(); ++i) p[i] = 0;
  secret.clear();
}

}  // namespace programmer
