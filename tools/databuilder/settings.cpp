/*
 * Loads a settings file into a map of sections and keys, keeping each value as text beside its
 * source line. Conversion waits until a caller asks for a number or a range, so a malformed value
 * is reported at its own line, and only if it is used.
 */
#include "tools/databuilder/settings.h"

namespace databuilder {

Settings::Settings(const std::filesystem::path& source) : file_(source.string()) {
  for (const SourceLine& line : ReadSourceLines(source)) {
    const auto words = SplitWords(line.text);
    // A section has to fit on one line; a second line with its name is an error, not a merge.
    if (values_.count(words[0])) throw SourceError(line, "\"" + words[0] + "\" given twice");
    auto& section = values_[words[0]];
    for (const auto& [key, value] : ParseKeyValues(line, words, 1)) section[key] = {line, value};
  }
}

// The returned reference points into values_, so it lives as long as this object.
const std::pair<SourceLine, std::string>& Settings::Find(const std::string& section,
                                                         const std::string& key) const {
  const auto s = values_.find(section);
  if (s == values_.end()) throw SourceError(file_, "no \"" + section + "\" line");
  const auto k = s->second.find(key);
  if (k == s->second.end()) throw SourceError(file_, "\"" + section + "\" has no " + key + "=");
  return k->second;
}

int Settings::Int(const std::string& section, const std::string& key) const {
  const auto& [line, value] = Find(section, key);
  return ParseInt(line, value, -100000, 100000);
}

std::pair<int, int> Settings::Range(const std::string& section, const std::string& key) const {
  const auto& [line, value] = Find(section, key);
  // 16:31 gives {16, 31}. Only the first colon splits, so 1:2:3 fails on "2:3". The first number
  // may be the larger.
  const size_t colon = value.find(':');
  if (colon == std::string::npos) throw SourceError(line, key + " is a range a:b");
  return {ParseInt(line, value.substr(0, colon), -100000, 100000),
          ParseInt(line, value.substr(colon + 1), -100000, 100000)};
}

}  // namespace databuilder
