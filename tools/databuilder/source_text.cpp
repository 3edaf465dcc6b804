/*
 * Reads text sources into lines that keep their file and number, and splits or converts their
 * contents. A caller normally goes from ReadSourceLines to SplitWords and then to the parsers,
 * passing the line along so that failures can name it. Failures are thrown as SourceError, so a
 * returned value has passed its checks.
 */
#include "tools/databuilder/source_text.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace databuilder {

std::vector<SourceLine> ReadRawLines(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw SourceError(path.string(), "cannot be opened");
  std::vector<SourceLine> lines;
  std::string text;
  int number = 0;
  while (std::getline(in, text)) {
    // The file is opened in binary, so the CR of a CR LF line end is still there.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    lines.push_back({path.string(), ++number, text});
  }
  return lines;
}

std::vector<SourceLine> ReadSourceLines(const std::filesystem::path& path) {
  std::vector<SourceLine> kept;
  for (SourceLine line : ReadRawLines(path)) {
    // Without a '#', find returns npos and the whole line stays. There is no escape: '#' cuts the
    // line wherever it stands. Dropped lines still count, so the kept ones have their true
    // numbers.
    line.text = line.text.substr(0, line.text.find('#'));
    const size_t first = line.text.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    const size_t last = line.text.find_last_not_of(" \t");
    line.text = line.text.substr(first, last - first + 1);
    kept.push_back(std::move(line));
  }
  return kept;
}

std::vector<std::string> SplitWords(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

std::map<std::string, std::string> ParseKeyValues(const SourceLine& at,
                                                  const std::vector<std::string>& words,
                                                  size_t first) {
  std::map<std::string, std::string> values;
  for (size_t i = first; i < words.size(); ++i) {
    // The first '=' splits the word, so a=b=c is key a with value b=c. An empty key or value is an
    // error.
    const size_t eq = words[i].find('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 == words[i].size())
      throw SourceError(at, "expected key=value, found \"" + words[i] + "\"");
    if (!values.emplace(words[i].substr(0, eq), words[i].substr(eq + 1)).second)
      throw SourceError(at, "\"" + words[i].substr(0, eq) + "\" given twice");
  }
  return values;
}

int ParseInt(const SourceLine& at, const std::string& word, int min, int max) {
  int value = 0;
  // from_chars takes no leading blank or plus sign and stops at the first other character, so the
  // end test rejects "12x". A number too big for int is also reported as not whole.
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size())
    throw SourceError(at, "\"" + word + "\" is not a whole number");
  if (value < min || value > max)
    throw SourceError(at,
                      word + " is outside " + std::to_string(min) + " to " + std::to_string(max));
  return value;
}

double ParseNumber(const SourceLine& at, const std::string& word) {
  // stod throws when no number is found or it is out of range, and stops early on trailing text;
  // all three cases end in the one error below.
  try {
    size_t used = 0;
    const double value = std::stod(word, &used);
    if (used == word.size()) return value;
  } catch (const std::exception&) {
  }
  throw SourceError(at, "\"" + word + "\" is not a number");
}

}  // namespace databuilder
