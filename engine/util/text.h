// The line reader and tokenizer that every text format of the system is
// parsed with (code files, setup files, config.ini, prefer.ini, list files,
// scripts, project files).
//
// The reader keeps its state in globals and is not re-entrant: one file is
// parsed at a time, by the thread that started it. Lines end at CR, LF or
// 0x1A, so CR LF files and LF-only files read alike. A UTF-8 byte-order mark
// at the start of a file is skipped by the line reads (not by raw reads).
#pragma once

#include <cstdint>
#include <cstdio>

constexpr int kLineMax = 1024;

// The line being parsed, always terminated with 0.
extern char g_lineBuffer[kLineMax + 1];
// The length of the line being built; Line_Next_Token stores its result here.
extern int g_lineLength;

// Forgets any buffered bytes and empties the line. Call before a file is
// read: the next line read looks for the file's byte-order mark.
void Line_Reader_Reset();

// Reads the next line of `file` into g_lineBuffer. Mode (either case): 'L'
// lower-cases, 'U' upper-cases, 'B' copies up to kLineMax raw bytes without
// looking for line ends; any other mode keeps the characters. Empty lines
// are skipped; a tab becomes blanks up to the next multiple of 8 columns; a
// line longer than kLineMax characters is cut there and the rest of it is
// skipped. Result: the length of the line read (nonzero), or 0 at the end of
// the file. A last line without a line end is still returned.
int Line_Read(int mode, std::FILE* file);

// The file's line number (from 1) where the line Line_Read returned last
// begins, its lines parted by LF, CR LF or CR alone (0x1A parts the
// reader's lines, not the file's). 0 before a line was read.
int Line_Number();

// Fills g_lineBuffer with up to kLineMax raw bytes; result the number of bytes.
int Line_Read_Raw(std::FILE* file);

// Edits `text` in place; result the length left (0 = nothing usable).
// Separators are tab, LF, VT, FF, CR, blank, ',' and '='; in mode 2 also
// '(', '[' and '{'. With mode > 0 the first token (up to the first
// separator) is removed first, and a ';' inside it makes the rest of the line
// a comment. Then the leading separators are skipped: a ';' behind them is a
// comment, and so is a '#' when mode >= 0 (modes -1 and -2 keep a first
// token that begins with '#'). The skipped characters are removed when
// mode >= -1, in mode -2 only when the next token begins with '#'. A comment
// empties the text and gives 0.
int Text_Skip_Separators(int mode, char* text);

// Where Text_Skip_Separators(mode, text) would take the text from, without
// changing it; null where it would empty it.
const char* Text_Separators_End(int mode, const char* text);

// Text_Skip_Separators on g_lineBuffer: mode -1 strips the leading
// separators of a fresh line, mode 1 advances to the next token. The result
// is also stored in g_lineLength.
int Line_Next_Token(int mode);

// Copies the current token of g_lineBuffer into `out`, which holds `size`
// bytes: a token that begins with '"' is taken up to the closing quote (or
// the end of the line) without the quotes, any other up to the first blank
// or tab. At most size - 1 characters are copied and the copy always ends
// with 0. Result: the number of characters copied.
int Token_Copy(int size, char* out);

// Reads up to 8 tokens of g_lineBuffer as hexadecimal numbers and takes the
// low byte of each; the last token is the least significant byte of the
// result and missing leading bytes are 0. 0 when the line has no token.
uint64_t Line_Parse_Hex_Bytes();
