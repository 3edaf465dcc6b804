#include "tools/manual/man_page.h"

#include <string>

#include "tools/manual/roff.h"

namespace manual {

namespace {

// The footer, line by line, as man macros.
void WriteFooter(std::ostream& out, std::string_view footer) {
  enum class Mode { kNone, kFilled, kKept } mode = Mode::kNone;
  bool sentence_ended = false;  // the last filled line ended one
  size_t start = 0;
  while (start < footer.size()) {
    size_t end = footer.find('\n', start);
    if (end == std::string_view::npos) end = footer.size();
    const std::string_view line = footer.substr(start, end - start);
    start = end + 1;
    const bool indented = !line.empty() && line.front() == ' ';
    if (indented) {
      if (mode != Mode::kKept) out << ".PP\n.nf\n";
      mode = Mode::kKept;
      out << Roff(line.substr(line.find_first_not_of(' ') >= 2 ? 2 : 0)) << "\n";
      continue;
    }
    if (mode == Mode::kKept) out << ".fi\n";
    if (line.empty()) {
      mode = Mode::kNone;
    } else if (line.back() == ':') {
      out << ".SS " << Roff(line.substr(0, line.size() - 1)) << "\n";
      mode = Mode::kNone;
    } else {
      if (mode != Mode::kFilled || sentence_ended) out << ".PP\n";
      mode = Mode::kFilled;
      sentence_ended = line.back() == '.';
      out << Roff(line) << "\n";
    }
  }
  if (mode == Mode::kKept) out << ".fi\n";
}

}  // namespace

void WriteManPage(std::ostream& out, std::span<const host::OptionRow> rows,
                  const host::HelpFacts& facts, const PageInfo& info) {
  out << ".\\\" Made by veldrin-manual from the launcher's option table; edit that instead.\n"
      << ".TH VELDRIN 6 \"" << info.date << "\" \"veldrin " << Roff(info.version)
      << "\" \"Games\"\n"
      << ".SH NAME\n"
      << "veldrin \\- run the VeldriN intro on its virtual PC\n"
      << ".SH SYNOPSIS\n"
      << ".B veldrin\n"
      << "[\\fIOPTIONS\\fR]\n"
      << ".SH DESCRIPTION\n"
      << ".B veldrin\n"
      << Roff(
             "runs the VeldriN intro, a DOS program of the 1990s, on a virtual PC with a VGA "
             "card and a Sound Blaster: in a window in real time, or with --headless on a "
             "virtual clock, where the same options always give the same frames, sound and "
             "console output. Its data files are copied into your data folder at the first "
             "run, and the settings the intro's set-up screen saves are kept there.")
      << "\n"
      << ".SH OPTIONS\n"
      << ".TP\n"
      << "\\fB\\-h\\fR, \\fB\\-\\-help\\fR\n"
      << "print the options, the window's hotkeys and the exit statuses, then exit\n";
  for (const host::OptionRow& row : rows) {
    out << ".TP\n\\fB" << Roff(row.flag) << "\\fR";
    if (row.value_name) out << " \\fI" << Roff(row.value_name) << "\\fR";
    out << "\n" << Roff(host::HelpOf(row, facts)) << "\n";
  }
  out << ".SH NOTES\n";
  WriteFooter(out, facts.footer);
}

}  // namespace manual
