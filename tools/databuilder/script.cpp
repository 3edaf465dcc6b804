/*
 * Turns script source into CR LF bytes, then proves them by playing them on a simulated page of 40
 * by 25 cells. Each simulated step lowers a countdown; when it reaches zero, the reader either
 * advances the pending command by one move or reads the next action from the bytes. The same run
 * therefore measures the show's length and finds layout errors, which are thrown with their source
 * line. BuildScript hands the bytes back only after that run has succeeded.
 */
#include "tools/databuilder/script.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <sstream>

#include "tools/databuilder/source_text.h"

namespace databuilder {
namespace {

constexpr uint8_t kCr = 13, kLf = 10;
// The page has 25 rows, but the cursor stops at row 23. It may stand in column 39, yet text ends
// at column 38.
constexpr int kLastColumn = 39, kLastRow = 23, kRows = 25, kColumns = 40;
constexpr uint8_t kBlank = ' ';
constexpr const char* kTags[] = {"KLIR", "SUBS", "EXIT", "FONT", "BODY"};

uint8_t Upper(uint8_t b) {
  return b >= 'a' && b <= 'z' ? static_cast<uint8_t>(b - 32) : b;
}

// Keeps a reference to the bytes, so they must outlive it. One object serves one run, as nothing
// resets its state.
class Reader {
 public:
  Reader(const std::vector<uint8_t>& bytes, const std::string& file) : bytes_(bytes), file_(file) {}

  ScriptRun Run() {
    while (!ended_) {
      ++run_.steps;
      // The countdown is a byte, so a delay of 0 wraps and lasts 256 steps. At the starting delay
      // of 4, \D02 takes 12 steps: 4 to read it and 4 for each move.
      if (--countdown_ != 0) continue;
      if (pending_ != 0) {
        RunPending();
        // After a command has moved or cleared something, the line end behind it must not move the
        // cursor down.
        armed_ = false;
      } else {
        ReadAction();
      }
      countdown_ = delay_;
    }
    if (at_ != bytes_.size()) Fail("bytes follow the end command \\X");
    return run_;
  }

 private:
  [[noreturn]] void Fail(const std::string& message) const {
    throw SourceError(SourceLine{file_, line_, ""}, message);
  }
  // The single point where bytes are consumed, so the end test and the line count cover arguments,
  // tags and comments too.
  uint8_t Next() {
    if (at_ == bytes_.size()) Fail("the script ends without \\X");
    const uint8_t b = bytes_[at_++];
    if (b == kCr) ++line_;
    return b;
  }
  uint8_t Number() {
    uint8_t v = 0;
    for (int i = 0; i < 2; ++i) {
      const uint8_t c = Next();
      if (c < '0' || c > '9') Fail("a number argument is two digits");
      v = static_cast<uint8_t>(v * 10 + (c - '0'));
    }
    return v;
  }

  // armed_ stays set here, so empty lines after text also move down a row. Once a tag or a pending
  // command has cleared it, line ends do nothing until text is typed again.
  void LineEnd() {
    if (armed_) {
      if (row_ == kLastRow) Fail("the text runs below row 23");
      column_ = margin_;
      ++row_;
    }
    has_text_ = false;
  }

  void ReadAction() {
    const uint8_t b = Next();
    // CR and LF are separate actions, so a line end costs two delays.
    if (b == kLf) return;
    if (b == kCr) return LineEnd();
    if (b == '#') {
      ++run_.comments;
      // The whole comment is one action, whatever its length. It swallows the CR, so a comment
      // behind text has to end the row itself, while a comment on its own line leaves the cursor
      // alone.
      while (Next() != kCr) {
      }
      if (has_text_) LineEnd();
      return;
    }
    if (b == '[') {
      std::string tag;
      for (int i = 0; i < 4; ++i) tag += static_cast<char>(Next());
      if (Next() != ']') Fail("a tag closes with ]");
      bool known = false;
      for (const char* t : kTags) known = known || tag == t;
      if (!known) Fail("unknown tag [" + tag + "]");
      ++run_.tags;
      armed_ = false;
      return;
    }
    if (b == '\\') return ReadCommand();
    // Tested before typing, so column_ never passes 39 and page_ is never indexed outside a row.
    if (column_ == kLastColumn) Fail("the text reaches column 39 and would wrap");
    Type(b);
    ++column_;
    has_text_ = armed_ = true;
  }

  // Rows are drawn 7 lines apart with glyphs 8 lines high and their shadow, so a character
  // beside text on the row above or below runs into it: lines keep an empty row between them.
  void Type(uint8_t b) {
    // A blank may go anywhere and erases what its cell held. Other characters look at three cells
    // above and three below: at row 5, column 10, these are columns 9 to 11 of rows 4 and 6.
    if (b != kBlank) {
      for (int r : {row_ - 1, row_ + 1}) {
        if (r < 0 || r >= kRows) continue;
        for (int c = std::max(0, column_ - 1); c <= std::min(kLastColumn, column_ + 1); ++c)
          if (page_[r][c] != kBlank)
            Fail("text on row " + std::to_string(row_) + " runs into the text on row " +
                 std::to_string(r));
      }
    }
    page_[row_][column_] = b;
    ++run_.typed;
    run_.characters.insert(b);
  }

  // A clear that finds nothing to clear was aimed at the wrong cells: what it was meant to
  // take away would stay to the end of the page.
  void Clear(uint8_t mode) {
    int cleared = 0;
    auto blank = [&](int r, int c) {
      cleared += page_[r][c] != kBlank;
      page_[r][c] = kBlank;
    };
    // A is the whole page, C the cursor's cell, L its row and R its column. Another letter matches
    // no cell and so ends in the failure below.
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kColumns; ++c)
        if (mode == 'A' || (mode == 'C' && r == row_ && c == column_) ||
            (mode == 'L' && r == row_) || (mode == 'R' && c == column_))
          blank(r, c);
    if (cleared == 0)
      Fail(std::string("\\Z") + static_cast<char>(mode) + " at column " + std::to_string(column_) +
           ", row " + std::to_string(row_) + " clears nothing");
  }

  void ReadCommand() {
    const uint8_t letter = Upper(Next());
    run_.commands.insert(static_cast<char>(letter));
    // Most commands only store their arguments here and act in RunPending, a delay later. T and W
    // take effect at once and reset pending_.
    pending_ = letter;
    switch (letter) {
      case 'D':
      case 'L':
      case 'R':
      case 'U':
        args_[0] = Number();
        break;
      case 'G':
        args_[0] = Number();
        // Exactly one separator byte, of any value, stands between the column and the row.
        Next();
        args_[1] = Number();
        if (args_[0] > kLastColumn || args_[1] > kLastRow) Fail("\\G walks off the page");
        break;
      case 'P':
        args_[0] = Number();
        // A pause runs at one step per action, 30 steps to a unit, so \P02 waits 60 steps. The old
        // delay is kept in args_[2] and put back at the end.
        args_[2] = delay_;
        delay_ = countdown_ = 1;
        args_[1] = 30;
        break;
      case 'T':
        // The cursor moves to the new margin only at the next line end that starts a row.
        margin_ = Number();
        if (margin_ > kLastColumn - 1) Fail("\\T puts the margin off the page");
        pending_ = 0;
        break;
      case 'W':
        delay_ = countdown_ = Number();
        pending_ = 0;
        break;
      case 'Z':
        args_[0] = Upper(Next());
        break;
      case 'X':
        break;
      default:
        Fail(std::string("unknown command \\") + static_cast<char>(letter));
    }
  }

  void RunPending() {
    // An argument of 00 wraps to 255 on the first decrement and so runs 256 times.
    auto count = [&] {
      if (--args_[0] == 0) pending_ = 0;
    };
    switch (pending_) {
      case 'D':
        // Moves against an edge are still counted, so they take time without moving the cursor.
        count();
        if (row_ < kLastRow) ++row_;
        break;
      case 'U':
        count();
        if (row_ > 0) --row_;
        break;
      case 'L':
        count();
        if (column_ > 0) --column_;
        break;
      case 'R':
        count();
        if (column_ < kLastColumn) ++column_;
        break;
      case 'G':
        // The column is walked first, then the row, one cell per action. From column 2, row 0 to
        // column 4, row 1 takes three moves; a target already reached takes one idle action.
        if (column_ != args_[0])
          column_ += column_ < args_[0] ? 1 : -1;
        else if (row_ != args_[1])
          row_ += row_ < args_[1] ? 1 : -1;
        if (column_ == args_[0] && row_ == args_[1]) pending_ = 0;
        break;
      case 'P':
        if (--args_[1] == 0) {
          args_[1] = 30;
          if (--args_[0] == 0) {
            delay_ = args_[2];
            pending_ = 0;
          }
        }
        break;
      case 'Z':
        Clear(args_[0]);
        pending_ = 0;
        break;
      case 'X':
        ended_ = true;
        break;
    }
  }

  const std::vector<uint8_t>& bytes_;
  std::string file_;
  size_t at_ = 0;
  int line_ = 1;
  ScriptRun run_;
  // has_text_ says the current source line has typed something; armed_ says a line end may start a
  // new row.
  bool ended_ = false, has_text_ = false, armed_ = false;
  uint8_t pending_ = 0, args_[4] = {}, delay_ = 4, countdown_ = 4, margin_ = 2;
  int column_ = 2, row_ = 0;
  std::array<std::array<uint8_t, kColumns>, kRows> page_ = [] {
    std::array<std::array<uint8_t, kColumns>, kRows> page;
    for (auto& row : page) row.fill(kBlank);
    return page;
  }();
};

}  // namespace

// Existing CRs are dropped first, so sources with LF and with CR LF line ends give the same bytes.
std::vector<uint8_t> ScriptBytes(const std::string& source_text) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < source_text.size(); ++i) {
    const char c = source_text[i];
    if (c == '\r') continue;
    // Only the CR is added here; the LF itself is appended at the bottom of the loop.
    if (c == '\n') bytes.push_back(kCr);
    // {85}: a byte by its hex code, for the sheet's symbols at 80h to 8Fh.
    if (c == '{' && i + 3 < source_text.size() && source_text[i + 3] == '}' &&
        std::isxdigit(static_cast<unsigned char>(source_text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(source_text[i + 2]))) {
      // {85} becomes the one byte 133. Braces that do not enclose exactly two hex digits stay as
      // text.
      bytes.push_back(static_cast<uint8_t>(std::stoi(source_text.substr(i + 1, 2), nullptr, 16)));
      i += 3;
      continue;
    }
    bytes.push_back(static_cast<uint8_t>(c));
  }
  // The file ends with the end command itself.
  while (!bytes.empty() && (bytes.back() == kCr || bytes.back() == kLf)) bytes.pop_back();
  return bytes;
}

ScriptRun CheckScript(const std::vector<uint8_t>& script, const std::string& file) {
  return Reader(script, file).Run();
}

// run is assigned only when the check passes; on an exception it keeps its old value.
std::vector<uint8_t> BuildScript(const std::filesystem::path& source, ScriptRun& run) {
  std::ifstream in(source, std::ios::binary);
  if (!in) throw SourceError(source.string(), "cannot be opened");
  std::stringstream text;
  text << in.rdbuf();
  auto bytes = ScriptBytes(text.str());
  run = CheckScript(bytes, source.string());
  return bytes;
}

}  // namespace databuilder
