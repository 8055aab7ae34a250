// The lines of a code file, read a large block at a time. A line is what
// the engine's line reader (engine/util/text.h) makes of it: a byte-order
// mark at the start of the file skipped, lines ending at CR, LF or 0x1A,
// empty ones skipped, a tab as blanks up to the next multiple of eight
// columns, a line longer than kLineMax characters cut there and the rest
// of it dropped. Unlike that reader, the letters keep their case. On top,
// a zero byte becomes 0x7F (a character that no record accepts; a 0 would
// end the line early) and the leading separators are dropped; a line left
// empty, or with ';' first, is passed over.
//
// Most lines are handed out where they lie in the block, without a copy.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>

#include "engine/util/text.h"

struct CodeLine {
  const char* text = nullptr;  // 0-terminated, from its first token on
  size_t length = 0;           // characters from `text` on
  bool cut = false;            // the line filled the limit: its end may be lost
};

class CodeLineReader {
 public:
  // Reads `file` from where it stands; a null file has no lines.
  explicit CodeLineReader(std::FILE* file);

  // The next line that holds a token; false at the end of the file.
  bool Next(CodeLine& line);

 private:
  static constexpr size_t kBlock = 64 * 1024;

  // Reads on until more than a line's limit is in the block or the file
  // has ended, the bytes not yet taken moved to the front first.
  void Fill();
  bool Refill();
  // The next line as it stands; false at the end of the file.
  bool NextRaw(CodeLine& line);
  // A line with a tab in it, or longer than the limit, built in `built_`
  // a character at a time.
  void Build(CodeLine& line);
  void SkipToLineEnd();

  std::FILE* file_;
  bool ended_ = false;
  size_t pos_ = 0;  // the next byte to take
  size_t end_ = 0;  // the bytes read
  // The block, with room behind it for a terminating 0 and for reads of
  // eight bytes at a time.
  std::unique_ptr<char[]> block_;
  char built_[kLineMax + 1];
};
