// veldrin.txt: the text show's script. Its source is written with ordinary line ends, which
// become CR LF; the script is then run through a model of the show's reader, which reports
// how long it types and rejects what would not show as written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace databuilder {

// The show steps its reader once per pass, and a pass waits for two retraces of 70.086 Hz.
inline constexpr double kScriptStepsPerSecond = 70.086 / 2.0;

struct ScriptRun {
  long steps = 0;  // reader steps until the end command has run
  std::set<char> commands;
  int comments = 0, tags = 0, typed = 0;
  std::set<uint8_t> characters;  // every byte typed into the page
  double seconds() const { return steps / kScriptStepsPerSecond; }
};

// The script file's bytes from its source text: line ends become CR LF, {XX} the byte XXh.
std::vector<uint8_t> ScriptBytes(const std::string& source_text);

// Runs a script's bytes; errors name the source line. The run fails on a format error, on
// text that would wrap at the right edge or run below row 23, on text typed beside text on
// the row above or below, on a clear that finds nothing to clear, on a walk or margin off
// the page, and when the script does not end with \X.
ScriptRun CheckScript(const std::vector<uint8_t>& script, const std::string& file);

std::vector<uint8_t> BuildScript(const std::filesystem::path& source, ScriptRun& run);

}  // namespace databuilder
