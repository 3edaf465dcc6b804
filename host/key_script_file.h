// A key script read from a file (--keys @FILE): a text file of at most kMaxKeyScriptBytes, such
// as --record-keys writes.
#pragma once

#include <filesystem>
#include <string>

namespace host {

// The file's text. Throws OptionValueError (option_values.h) saying why when the file cannot be
// read, is larger than kMaxKeyScriptBytes or is not text (a NUL or a control byte other than
// white space).
std::string ReadKeyScriptFile(const std::filesystem::path& file);

}  // namespace host
