#include "tools/manual/completion.h"

#include <string>
#include <string_view>

namespace manual {

namespace {

enum class Value { kNone, kFolder, kFile, kOther };

Value ValueOf(const host::OptionRow& row) {
  if (!row.value_name) return Value::kNone;
  const std::string_view name = row.value_name;
  if (name == "DIR") return Value::kFolder;
  if (name == "FILE") return Value::kFile;
  return Value::kOther;
}

// The flags whose value is of kind value, as a case pattern ("--a|--b"); "" for none.
std::string FlagsTaking(std::span<const host::OptionRow> rows, Value value) {
  std::string flags;
  for (const host::OptionRow& row : rows) {
    if (ValueOf(row) != value) continue;
    if (!flags.empty()) flags += '|';
    flags += row.flag;
  }
  return flags;
}

}  // namespace

void WriteCompletion(std::ostream& out, std::span<const host::OptionRow> rows) {
  std::string words = "--help";
  for (const host::OptionRow& row : rows) words += std::string(" ") + row.flag;
  out << "# bash completion for veldrin. Made by veldrin-manual from the launcher's option table.\n"
      << "_veldrin() {\n"
      << "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}\n"
      << "  COMPREPLY=()\n"
      << "  case $prev in\n";
  const struct {
    Value value;
    const char* action;
  } cases[] = {
      // the compopt fails harmlessly where bash is not completing
      {Value::kFolder,
       "compopt -o filenames 2>/dev/null; mapfile -t COMPREPLY < <(compgen -d -- \"$cur\")"},
      {Value::kFile,
       "compopt -o filenames 2>/dev/null; mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")"},
      {Value::kOther, ""},
  };
  for (const auto& c : cases) {
    const std::string flags = FlagsTaking(rows, c.value);
    if (flags.empty()) continue;
    out << "    " << flags << ")\n";
    if (*c.action) out << "      " << c.action << "\n";
    out << "      return ;;\n";
  }
  out << "  esac\n"
      << "  mapfile -t COMPREPLY < <(compgen -W \"" << words << "\" -- \"$cur\")\n"
      << "}\n"
      << "complete -F _veldrin veldrin\n";
}

}  // namespace manual
