// Picture settings: lines "section key=value ...", read as whole numbers or number pairs.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include "tools/databuilder/source_text.h"

namespace databuilder {

class Settings {
 public:
  explicit Settings(const std::filesystem::path& source);
  int Int(const std::string& section, const std::string& key) const;
  // "a:b"
  std::pair<int, int> Range(const std::string& section, const std::string& key) const;

 private:
  const std::pair<SourceLine, std::string>& Find(const std::string& section,
                                                 const std::string& key) const;
  std::string file_;
  std::map<std::string, std::map<std::string, std::pair<SourceLine, std::string>>> values_;
};

}  // namespace databuilder
