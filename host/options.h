// The launcher's options: one table of rows, from which both the command-line parser and
// --help are made.
#pragma once

#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "host/launch_options.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace host {

// What --help says beside the rows: the program's settings file (which --data's default looks
// for) and the text after the options.
struct HelpFacts {
  std::string settings_file;
  std::string footer;
};

// One option: its flag, the name of its value (null for a flag without one), its help text,
// what --help adds to it from the values the parser takes and the defaults (null: nothing), and
// how it is added to the parser, bound to its field of LaunchOptions. A value that does not
// parse throws CLI::ValidationError from the option's callback.
struct OptionRow {
  const char* flag;
  const char* value_name;
  const char* help;
  std::string (*bounds)(const LaunchOptions& defaults, const HelpFacts& facts);
  CLI::Option* (*add)(CLI::App& app, const OptionRow& row, LaunchOptions& options);
};

// Every option of the launcher, in the order --help lists them.
std::span<const OptionRow> OptionTable();

// A row's whole help text: its help, then its bounds from a default LaunchOptions.
std::string HelpOf(const OptionRow& row, const HelpFacts& facts);

// Fills options from args (without the program name). Returns nothing when the machine is to
// run, else the status to exit with: 0 after --help (printed on out, facts.footer after the
// options), 2 after a bad option (one line on err).
std::optional<int> ParseOptions(const std::vector<std::string>& args, LaunchOptions& options,
                                std::ostream& out, std::ostream& err, const HelpFacts& facts = {});

}  // namespace host
