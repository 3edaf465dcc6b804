// The man page and the bash completion made at build time say what the built launcher's
// --help says: the same options, with the same values and texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/built_files.h"

namespace {

struct Entry {
  std::string value_name;  // "" for a flag without a value
  std::string text;
  bool operator==(const Entry&) const = default;
};
[[maybe_unused]] void PrintTo(const Entry& e, std::ostream* os) {
  *os << "[" << e.value_name << "] " << e.text;
}
using Options = std::map<std::string, Entry>;  // by long flag

std::set<std::string> Flags(const Options& options) {
  std::set<std::string> flags;
  for (const auto& [flag, entry] : options) flags.insert(flag);
  return flags;
}

std::string Trim(const std::string& s) {
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

std::vector<std::string> Words(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The long flag among "-h,--help" or "-h, --help".
std::string LongFlag(std::string flags) {
  const size_t comma = flags.rfind(',');
  return Trim(comma == std::string::npos ? flags : flags.substr(comma + 1));
}

// --help's "Options:" block: "  --flag VALUE [Excludes: ...]   text", the text on the same line
// or, after a long first column, on the next.
Options FromHelp(const std::string& help) {
  Options options;
  std::istringstream in(help);
  std::string line;
  while (std::getline(in, line) && line != "Options:") {
  }
  std::string pending;
  while (std::getline(in, line) && !line.empty()) {
    if (line.rfind("  -", 0) == 0) {
      const size_t gap = line.find("  ", 2);
      std::string head = line.substr(2, gap == std::string::npos ? std::string::npos : gap - 2);
      head = head.substr(0, head.find(" Excludes:"));
      const std::vector<std::string> words = Words(head);
      pending = LongFlag(words.at(0));
      options[pending].value_name = words.size() > 1 ? words[1] : "";
      if (gap != std::string::npos) options[pending].text = Trim(line.substr(gap));
    } else {
      options.at(pending).text = Trim(line);
    }
  }
  return options;
}

// roff's escapes and font changes taken out of a line.
std::string Plain(const std::string& roff) {
  std::string out;
  for (size_t i = 0; i < roff.size(); ++i) {
    if (roff[i] != '\\' || i + 1 == roff.size()) {
      out += roff[i];
      continue;
    }
    const char next = roff[++i];
    if (next == '-') {
      out += '-';
    } else if (next == 'e') {
      out += '\\';
    } else if (next == 'f') {
      ++i;  // \fB, \fI, \fR
    } else if (next != '&') {
      ADD_FAILURE() << "unexpected escape \\" << next << " in " << roff;
    }
  }
  return out;
}

// The page's OPTIONS section: ".TP", the tag line (flags, then the value's name), the text.
Options FromManPage(const std::string& page) {
  Options options;
  std::istringstream in(page);
  std::string line;
  while (std::getline(in, line) && line != ".SH OPTIONS") {
  }
  std::string flag;
  bool tag_next = false;
  while (std::getline(in, line) && line.rfind(".SH", 0) != 0) {
    if (line == ".TP") {
      tag_next = true;
    } else if (tag_next) {
      tag_next = false;
      const std::string tag = Plain(line);
      const size_t space = tag.find(' ', tag.find("--"));
      flag = LongFlag(tag.substr(0, space));
      options[flag].value_name = space == std::string::npos ? "" : Trim(tag.substr(space));
    } else {
      std::string& text = options.at(flag).text;
      text += (text.empty() ? "" : " ") + Plain(line);
    }
  }
  return options;
}

// --help's text after the options, or the page's NOTES section with its requests taken out
// (a subsection's title as the footer's heading line, with its colon), as words.
std::vector<std::string> HelpFooterWords(const std::string& help) {
  const size_t options = help.find("\nOptions:\n");
  const size_t end = help.find("\n\n", options);
  return Words(end == std::string::npos ? "" : help.substr(end));
}

std::vector<std::string> ManPageNotesWords(const std::string& page) {
  std::istringstream in(page);
  std::string line, text;
  while (std::getline(in, line) && line != ".SH NOTES") {
  }
  while (std::getline(in, line) && line.rfind(".SH", 0) != 0) {
    if (line.rfind(".SS ", 0) == 0) {
      text += Plain(line.substr(4)) + ":\n";
    } else if (line != ".PP" && line != ".nf" && line != ".fi") {
      text += Plain(line) + "\n";
    }
  }
  return Words(text);
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Quoted(const std::string& s) {
  std::string out = "'";
  for (const char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// What the completion offers for the command line words (the last being completed), run by
// bash in folder.
std::set<std::string> Complete(const std::vector<std::string>& words,
                               const std::filesystem::path& folder = ".") {
  std::string array;
  for (const std::string& w : words) array += " " + Quoted(w);
  const std::string script = "cd " + Quoted(folder.string()) + " && source " +
                             Quoted(VELDRIN_COMPLETION) + " && COMP_WORDS=(" + array +
                             ") && COMP_CWORD=" + std::to_string(words.size() - 1) +
                             " && _veldrin && printf '%s\\n' \"${COMPREPLY[@]}\"";
  std::set<std::string> offered;
  std::istringstream out(Shell("bash -c " + Quoted(script)));
  for (std::string line; std::getline(out, line);) {
    if (!line.empty()) offered.insert(line);
  }
  return offered;
}

class ManualTest : public testing::Test {
 protected:
  void SetUp() override {
    // Without a home, --help names the data folder by its variable, as the page does.
    help_text_ = Shell("env -u HOME -u XDG_DATA_HOME " + std::string(VELDRIN_BINARY) + " --help");
    help_ = FromHelp(help_text_);
    ASSERT_GT(help_.size(), 10u) << "--help's options were not read";
  }
  std::string help_text_;
  Options help_;
};

TEST_F(ManualTest, ManPageHasEveryOptionOfHelpWithItsValueAndText) {
  Options page = FromManPage(ReadText(VELDRIN_MAN_PAGE));
  // --help's own line is CLI11's; the page says more about what it prints.
  ASSERT_TRUE(page.count("--help"));
  EXPECT_EQ(page["--help"].value_name, "");
  page["--help"].text = help_["--help"].text;
  EXPECT_EQ(Flags(page), Flags(help_));
  for (const auto& [flag, entry] : help_) {
    EXPECT_EQ(page[flag], entry) << flag;
  }
}

TEST_F(ManualTest, ManPageNotesSayAllThatHelpSaysAfterTheOptions) {
  const std::vector<std::string> footer = HelpFooterWords(help_text_);
  ASSERT_GT(footer.size(), 100u) << help_text_;
  EXPECT_EQ(ManPageNotesWords(ReadText(VELDRIN_MAN_PAGE)), footer);
}

TEST_F(ManualTest, CompletionOffersEveryOptionOfHelp) {
  EXPECT_EQ(Complete({"veldrin", ""}), Flags(help_));
  EXPECT_EQ(Complete({"veldrin", "--headless", "--wi"}),
            (std::set<std::string>{"--window-size", "--window-stats"}));
}

TEST_F(ManualTest, CompletionOffersFoldersOrFilesAsTheOptionsValueIs) {
  const std::filesystem::path folder =
      std::filesystem::path(testing::TempDir()) / "veldrin_completion";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / "shots");
  std::ofstream(folder / "run.wav") << "x";
  const struct {
    std::vector<std::string> words;
    std::set<std::string> offered;
  } cases[] = {
      {{"veldrin", "--data", ""}, {"shots"}},
      {{"veldrin", "--capture-dir", "s"}, {"shots"}},
      {{"veldrin", "--wav", ""}, {"run.wav", "shots"}},
      {{"veldrin", "--video", "r"}, {"run.wav"}},
      {{"veldrin", "--mem", ""}, {}},
      {{"veldrin", "--keys", "--"}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Complete(c.words, folder), c.offered) << c.words[1] << " '" << c.words[2] << "'";
  }
  std::filesystem::remove_all(folder);
}

TEST(ManPageTest, RendersWithoutWarnings) {
  if (!HaveProgram("man")) GTEST_SKIP() << "man is not installed";
  const std::string page = Shell("MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l " +
                                 std::string(VELDRIN_MAN_PAGE) + " 2>&1");
  EXPECT_NE(page.find("--headless"), std::string::npos) << page;
  EXPECT_EQ(page.find("warning"), std::string::npos) << page;
}

}  // namespace
