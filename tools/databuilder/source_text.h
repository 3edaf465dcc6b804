// The builder's text sources: numbered lines, words, and errors that name the file and line.
#pragma once

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace databuilder {

struct SourceLine {
  std::string file;
  int number = 0;
  std::string text;
};

class SourceError : public std::runtime_error {
 public:
  SourceError(const SourceLine& at, const std::string& message)
      : std::runtime_error(at.file + ":" + std::to_string(at.number) + ": " + message) {}
  SourceError(const std::string& file, const std::string& message)
      : std::runtime_error(file + ": " + message) {}
};

// Every line of a file, numbered from 1, with its line end removed.
std::vector<SourceLine> ReadRawLines(const std::filesystem::path& path);
// The lines that hold something once a '#' comment and surrounding blanks are cut away.
std::vector<SourceLine> ReadSourceLines(const std::filesystem::path& path);

std::vector<std::string> SplitWords(const std::string& text);
// "key=value" words; anything else, or a key given twice, is an error at that line.
std::map<std::string, std::string> ParseKeyValues(const SourceLine& at,
                                                  const std::vector<std::string>& words,
                                                  size_t first);

int ParseInt(const SourceLine& at, const std::string& word, int min, int max);
double ParseNumber(const SourceLine& at, const std::string& word);

}  // namespace databuilder
