// SPDX-License-Identifier: GPL-2.0-or-later
// The 80x25 text screen: a character and a colour per cell and a cursor, mirrored to standard
// output as ANSI/VT sequences when standard output is a terminal, and otherwise as plain text
// that reads like a log.
//
// Plain text follows what newly appears on the screen. The text written from one place onward
// is one line; it ends at a line end, or when the next text goes somewhere else (a line the
// screen leaves open and then overwrites is ended first). A line is kept only when it shows a
// character that was not on the screen before: rows blanked with blanks, and text written again
// over itself, leave nothing behind. A wrap at column 80 does not end a line.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/platform.h"
#include "platform/state.h"
#include "platform/terminal.h"

namespace skav::platform {

namespace {

struct Cell {
  unsigned char character = ' ';
  unsigned char colour = kGrey;
};

struct Screen {
  Cell cells[kScreenRows][kScreenColumns];
  int row = 0;  // from 0
  int column = 0;
  int colour = kGrey;
  int beeps = 0;
};

// The plain-text line being written (no terminal only).
struct PlainLine {
  std::string text;      // code page 437 characters written since the line began
  bool open = false;
  bool fresh = false;    // shows a non-blank character that its cell did not hold before
  size_t sent = 0;       // characters of `text` already handed to the output (at a flush)
  int row = 0;           // where the next character continues the line
  int column = 0;
};

// Without a terminal: the texts of PrintLineOnce written so far in this run, and whether the
// characters being put are a repeat of one (on the screen only).
struct OnceLines {
  std::vector<std::string> sent;
  bool repeating = false;
};

// The screen, the plain line and the lines written once, as the run's state keeps them.
struct ScreenModel {
  Screen screen;
  PlainLine plain;
  OnceLines once;
};

ScreenModel& Model() { return OwnState<ScreenModel>(StatePart::Screen); }

// Code page 437 as UTF-8; control codes show their glyphs, so no byte of a file name or a
// configuration line can ever reach the terminal as a control character.
const char* const kGlyphs[256] = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",
    " ", "!", "\"", "#", "$", "%", "&", "'", "(", ")", "*", "+", ",", "-", ".", "/",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ":", ";", "<", "=", ">", "?",
    "@", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",
    "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "[", "\\", "]", "^", "_",
    "`", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",
    "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "{", "|", "}", "~", "⌂",
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", "\u00a0",
};

const char* SgrOf(int colour) {
  switch (colour) {
    case kYellow: return "\x1b[0;1;33m";
    case kBrightWhite: return "\x1b[0;1;37m";
    default: return "\x1b[0;37m";
  }
}

bool PlainOutput() { return !host.stdoutTerminal; }

bool IsBlank(unsigned char c) { return c == ' ' || c == 0; }

void SendPlainText(size_t end) {
  PlainLine& plain = Model().plain;
  std::string utf8;
  for (size_t i = plain.sent; i < end; ++i) utf8 += kGlyphs[static_cast<unsigned char>(plain.text[i])];
  EmitText(utf8);
  plain.sent = end;
}

bool AtLineContinuation() {
  const ScreenModel& model = Model();
  return model.screen.row == model.plain.row && model.screen.column == model.plain.column;
}

// One character of plain text, written over `previous` at the cursor.
void TakePlainCharacter(unsigned char c, unsigned char previous) {
  PlainLine& plain = Model().plain;
  if (plain.open && !AtLineContinuation()) EndPlainLine();
  plain.open = true;
  plain.text += static_cast<char>(c);
  if (!IsBlank(c) && c != previous) plain.fresh = true;
}

void ScrollUp() {
  Screen& screen = Model().screen;
  std::memmove(&screen.cells[0], &screen.cells[1], sizeof(Cell) * kScreenColumns * (kScreenRows - 1));
  for (Cell& c : screen.cells[kScreenRows - 1]) c = Cell{};
}

// Moves the cursor to column 1 of the next row, scrolling past row 25. On a terminal the scroll
// region holds rows 1-25, so CR LF does the same there.
void NextRow() {
  Screen& screen = Model().screen;
  screen.column = 0;
  if (++screen.row == kScreenRows) {
    ScrollUp();
    screen.row = kScreenRows - 1;
  }
  EmitControl("\r\n");
}

void PutCharacter(unsigned char c) {
  ScreenModel& model = Model();
  Screen& screen = model.screen;
  PlainLine& plain = model.plain;
  OnceLines& once = model.once;
  Cell& cell = screen.cells[screen.row][screen.column];
  if (PlainOutput()) {
    if (!once.repeating) TakePlainCharacter(c, cell.character);
  } else {
    EmitText(kGlyphs[c]);
  }
  cell = Cell{c, static_cast<unsigned char>(screen.colour)};
  if (++screen.column == kScreenColumns) NextRow();  // wraps at column 80
  plain.row = screen.row;
  plain.column = screen.column;
}

// The line end of PrintLine in plain text: it ends the line it continues; anywhere else it is an
// empty line of its own.
void EndPlainLineHere() {
  PlainLine& plain = Model().plain;
  if (plain.open && AtLineContinuation()) {
    EndPlainLine();
    return;
  }
  EndPlainLine();
  EmitText("\n");
}

}  // namespace

void ResetScreen() {
  Model() = ScreenModel{};
  DiscardOutput();
}

void EndPlainLine() {
  PlainLine& plain = Model().plain;
  if (plain.open && plain.fresh) {
    SendPlainText(plain.text.size());
    EmitText("\n");
  }
  plain = PlainLine{};
}

void SendOpenPlainLine() {
  PlainLine& plain = Model().plain;
  if (plain.open && plain.fresh) SendPlainText(plain.text.size());
}

void ClearScreen() {
  Screen& screen = Model().screen;
  EndPlainLine();
  for (auto& row : screen.cells)
    for (Cell& c : row) c = Cell{};
  screen.row = 0;
  screen.column = 0;
  EmitControl("\x1b[2J\x1b[H");
}

void EndTextLine() {
  if (PlainOutput()) EndPlainLine();
}

void SetColour(int colour) {
  Screen& screen = Model().screen;
  screen.colour = colour == kYellow || colour == kBrightWhite ? colour : kGrey;
  EmitControl(SgrOf(screen.colour));
}

void Print(std::string_view text) {
  for (char c : text) PutCharacter(static_cast<unsigned char>(c));
}

void PrintLine(std::string_view text) {
  Print(text);
  if (PlainOutput()) EndPlainLineHere();
  NextRow();
}

void PrintLineOnce(std::string_view text) {
  OnceLines& once = Model().once;
  bool repeat = PlainOutput() &&
                std::find(once.sent.begin(), once.sent.end(), text) != once.sent.end();
  if (!repeat) {
    if (PlainOutput()) once.sent.emplace_back(text);
    PrintLine(text);
    return;
  }
  EndPlainLine();  // a line left open ends before the copy that is left out
  once.repeating = true;
  Print(text);
  once.repeating = false;
  NextRow();
}

void PrintAtNextZone(std::string_view text) {
  Screen& screen = Model().screen;
  int target = screen.column + 14 - screen.column % 14;
  if (target + static_cast<int>(text.size()) > kScreenColumns) {
    // The item no longer fits on this line: it goes to the start of the next one.
    PrintLine();
  } else {
    Print(std::string(static_cast<size_t>(target - screen.column), ' '));
  }
  Print(text);
}

void Locate(int row, int column) {
  Screen& screen = Model().screen;
  if (row < 1) row = 1;
  if (row > kScreenRows) row = kScreenRows;
  if (column < 1) column = 1;
  if (column > kScreenColumns) column = kScreenColumns;
  screen.row = row - 1;
  screen.column = column - 1;
  char seq[32];
  std::snprintf(seq, sizeof seq, "\x1b[%d;%dH", row, column);
  EmitControl(seq);
}

void Beep() {
  Screen& screen = Model().screen;
  ++screen.beeps;
  EmitControl("\a");
}

int CursorRow() { return Model().screen.row + 1; }
int CursorColumn() { return Model().screen.column + 1; }
int ScreenBeeps() { return Model().screen.beeps; }

int ScreenColour(int row, int column) {
  Screen& screen = Model().screen;
  if (row < 1 || row > kScreenRows || column < 1 || column > kScreenColumns) return kGrey;
  return screen.cells[row - 1][column - 1].colour;
}

std::string ScreenRow(int row) {
  Screen& screen = Model().screen;
  if (row < 1 || row > kScreenRows) return {};
  const Cell* cells = screen.cells[row - 1];
  int end = kScreenColumns;
  while (end > 0 && (cells[end - 1].character == ' ' || cells[end - 1].character == 0)) --end;
  std::string text;
  for (int i = 0; i < end; ++i) text += kGlyphs[cells[i].character];
  return text;
}

std::string ScreenDump() {
  std::string dump;
  for (int row = 1; row <= kScreenRows; ++row) {
    dump += ScreenRow(row);
    dump += '\n';
  }
  return dump;
}

}  // namespace skav::platform
