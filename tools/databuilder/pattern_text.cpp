/*
 * Reads phrases and patterns in three stages. Tokens cuts a line into words and brackets, Expander
 * unrolls repeats, phrases and runs of empty rows into one word per row, and ParseCell turns such
 * a word into a cell. ReadPattern appends the words of each line to its channel and checks the
 * channel lengths at the end. Phrases are stored as unexpanded tokens, so one phrase may use
 * another whatever their order in the file.
 */
#include "tools/databuilder/pattern_text.h"

#include <cctype>
#include <string_view>

#include "tools/databuilder/note_name.h"
#include "tools/databuilder/source_text.h"

namespace databuilder {
namespace {

constexpr std::string_view kCommands = "ABCEFJOT";

// Words, with "(" and ")" or ")*N" as words of their own.
std::vector<std::string> Tokens(const std::string& text) {
  std::vector<std::string> tokens;
  std::string word;
  // Empty words are dropped, so a token has at least one character. Expander relies on this when
  // it looks at a token's first character.
  auto flush = [&] {
    if (!word.empty()) tokens.push_back(word);
    word.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      flush();
    } else if (c == '(') {
      flush();
      tokens.emplace_back("(");
    } else if (c == ')') {
      flush();
      word = ")";
      if (i + 1 < text.size() && text[i + 1] == '*') {
        // Steps onto the '*', then takes digits as long as they last: "( . A-3/09 )*4" becomes
        // "(", ".", "A-3/09" and ")*4".
        for (++i, word += '*'; i + 1 < text.size() && std::isdigit(text[i + 1]);) word += text[++i];
      }
      flush();
    } else {
      word += c;
    }
  }
  flush();
  return tokens;
}

int Hex(const SourceLine& at, const std::string& digits) {
  // Both characters are checked first because std::stoi would accept a text that is a number only
  // in part, or throw an error without the source line.
  if (digits.size() != 2 || !std::isxdigit(digits[0]) || !std::isxdigit(digits[1]))
    throw SourceError(at, "\"" + digits + "\" is not two hex digits");
  return std::stoi(digits, nullptr, 16);
}

// Splits the word at slashes. A note may only be the first part and must be followed by its
// instrument; after that, or without a note, one volume and one command may come in either order.
// An empty part, as after a trailing slash, matches none of these and throws.
s3m::Cell ParseCell(const SourceLine& at, const std::string& word) {
  s3m::Cell cell;
  size_t from = 0;
  bool have_volume = false, have_command = false;
  while (from <= word.size()) {
    const size_t slash = std::min(word.find('/', from), word.size());
    const std::string part = word.substr(from, slash - from);
    const bool first = from == 0;
    from = slash + 1;
    if (first && part.size() == 3 && (part[1] == '-' || part[1] == '#')) {
      const int index = NoteIndex(part);
      // NoteIndex refuses names it does not know and notes below C#1, but accepts octaves 8 and 9,
      // so the upper limit is set here.
      if (index < 0 || part[2] > '7')
        throw SourceError(at, "\"" + part + "\" is not a note C#1 to B-7");
      cell.note = NoteByte(index);
      if (slash == word.size())
        throw SourceError(at, part + " needs an instrument: " + part + "/NN");
      // The instrument is read together with its note, so from moves past two parts in this turn
      // of the loop.
      const size_t next = std::min(word.find('/', from), word.size());
      cell.instrument = static_cast<uint8_t>(ParseInt(at, word.substr(from, next - from), 1, 99));
      from = next + 1;
    } else if (part.size() == 3 && part[0] == 'v' && !have_volume) {
      cell.volume = static_cast<uint8_t>(ParseInt(at, part.substr(1), 0, 64));
      have_volume = true;
    } else if (part.size() == 3 && kCommands.find(part[0]) != std::string_view::npos &&
               !have_command) {
      const char letter = part[0];
      const int info = Hex(at, part.substr(1));
      // An info of 0 would make the player take the channel's last info instead.
      if (info == 0 && letter != 'C') throw SourceError(at, part + ": the info must not be 00");
      if (letter == 'C' && info != 0) throw SourceError(at, "only C00 breaks: row numbers differ");
      // The accepted values are 08, 10, 18 and so on up to D8.
      if ((letter == 'E' || letter == 'F') && (info % 8 != 0 || info >= 0xE0))
        throw SourceError(at, part + ": slides go in steps of 08 below E0");
      if (letter == 'T' && info < 0x20) throw SourceError(at, part + ": tempo is 20 or more");
      if (letter == 'A' && info > 0x1F) throw SourceError(at, part + ": speed is 01 to 1F");
      cell.command = s3m::Command(letter);
      cell.info = static_cast<uint8_t>(info);
      have_command = true;
    } else {
      throw SourceError(at, "\"" + part + "\" in \"" + word +
                                "\" is not a note, volume or command (" + std::string(kCommands) +
                                ")");
    }
  }
  return cell;
}

// Unrolls the tokens of one line into out. It holds references to the phrases and the line, so it
// must not outlive them. Nested calls of Run append to the same out, which keeps the rows in
// playing order.
struct Expander {
  const Phrases& phrases;
  const SourceLine& at;
  std::vector<std::string> out;

  void Run(const std::vector<std::string>& tokens, int depth) {
    // Ends the recursion of a phrase that names itself, directly or through others. Brackets use
    // up depth as well as phrases.
    if (depth > 8) throw SourceError(at, "phrases nest too deep");
    for (size_t i = 0; i < tokens.size(); ++i) {
      const std::string& t = tokens[i];
      if (t == "(") {
        // Finds the bracket that closes this one. In "( a ( b )*2 )" the level goes 1, 2, 1, 0, so
        // the inner ")*2" is passed over and left for the nested Run.
        int level = 1;
        size_t j = i + 1;
        for (; j < tokens.size(); ++j) {
          if (tokens[j] == "(") ++level;
          if (tokens[j][0] == ')' && --level == 0) break;
        }
        if (j == tokens.size()) throw SourceError(at, "\"(\" without \")\"");
        // The count starts after ")*", so ")*4" runs the rows four times; a plain ")" runs them
        // once.
        const int times = tokens[j].size() > 2 ? ParseInt(at, tokens[j].substr(2), 1, 64) : 1;
        const std::vector<std::string> inner(tokens.begin() + i + 1, tokens.begin() + j);
        for (int n = 0; n < times; ++n) Run(inner, depth + 1);
        i = j;
      } else if (t[0] == ')') {
        throw SourceError(at, "\")\" without \"(\"");
      } else if (t[0] == '@') {
        const auto it = phrases.find(t.substr(1));
        if (it == phrases.end()) throw SourceError(at, "no phrase \"" + t.substr(1) + "\"");
        Run(it->second, depth + 1);
      } else if (t[0] == '.' && t.size() > 1) {
        // ".3" becomes three "." words; a single "." falls through to the last branch and stays
        // one row.
        out.insert(out.end(), ParseInt(at, t.substr(1), 1, 64), ".");
      } else {
        out.push_back(t);
      }
    }
  }
};

}  // namespace

Phrases ReadPhrases(const std::filesystem::path& source) {
  Phrases phrases;
  for (const SourceLine& line : ReadSourceLines(source)) {
    auto tokens = Tokens(line.text);
    // A copy, because the erase that follows shifts the tokens and the name is still needed.
    const std::string name = tokens.front();
    tokens.erase(tokens.begin());
    if (tokens.empty()) throw SourceError(line, "phrase \"" + name + "\" is empty");
    // emplace leaves an existing entry alone and reports it, so a repeated name is an error and
    // not an overwrite.
    if (!phrases.emplace(name, tokens).second)
      throw SourceError(line, "phrase \"" + name + "\" given twice");
  }
  return phrases;
}

PatternSource ReadPattern(const std::filesystem::path& source, const Phrases& phrases) {
  PatternSource result;
  result.file = source.string();
  // The number of rows filled so far in each channel, which is also the index of its next row.
  std::array<int, kSongChannels> rows{};
  std::array<SourceLine, kSongChannels> last{};
  for (const SourceLine& line : ReadSourceLines(source)) {
    auto tokens = Tokens(line.text);
    const std::string& head = tokens.front();
    if (head.size() != 3 || head.compare(0, 2, "ch") != 0 || head[2] < '1' ||
        head[2] > '0' + kSongChannels)
      throw SourceError(line, "a line starts with ch1 to ch8");
    const int channel = head[2] - '1';
    tokens.erase(tokens.begin());
    Expander expander{phrases, line, {}};
    expander.Run(tokens, 0);
    for (const std::string& word : expander.out) {
      // Checked before the cell is stored, so the row index stays within 0 to 63.
      if (rows[channel] == s3m::Pattern::kRows) throw SourceError(line, head + " runs past row 63");
      if (word != ".") {
        result.pattern.rows[rows[channel]][channel] = ParseCell(line, word);
        result.line[rows[channel]][channel] = line.number;
      }
      ++rows[channel];
    }
    // Remembered so that a channel found too short after the last line can be reported at its own
    // last line.
    last[channel] = line;
  }
  for (int c = 0; c < kSongChannels; ++c) {
    // A channel with no rows at all is accepted and stays empty.
    if (rows[c] != 0 && rows[c] != s3m::Pattern::kRows)
      throw SourceError(last[c], "ch" + std::to_string(c + 1) + " has " + std::to_string(rows[c]) +
                                     " rows, not 64");
  }
  return result;
}

}  // namespace databuilder
