#include "host/web/page_words.h"

#include "host/explanation_words.h"
#include "host/option_values.h"

namespace web {

namespace {

std::string Sb(const pc::SoundBlasterConfig& card) {
  return "sb=" + host::FormatSoundBlaster(card);
}

// The page's data files are the ones it was built with: reloading it brings them back, and
// nothing of a visitor's can replace them.
constexpr const char* kReload = "reloading the page puts its built data files back";

struct ExplanationWords {
  std::string operator()(const host::CardNotFound& e) const {
    // A choice in the set-up screen would outlast only the page's "run again", not a page
    // opened with another sb=, so the page names the parameter alone.
    return host::CardNotFoundSeen(e) + (e.card ? "" : " (sb=none)") +
           ", so nothing answered: open the page with " + Sb(e.remedy) + ".";
  }

  std::string operator()(const host::SoundSettingUnserved& e) const {
    if (!e.remedy) return host::SettingUsedSeen(e) + host::SettingUsedAlone(e);
    std::string line = host::SettingUsedSeen(e) + "; the card uses " + host::CardsSetting(e) +
                       ", so its sound stays silent: open the page with " + Sb(*e.remedy);
    if (e.setup) line += ", or choose " + host::CardsSetting(e) + " in the set-up screen";
    return line + ".";
  }

  std::string operator()(const host::MemoryShort& e) const {
    if (e.remedy_kb) {
      return host::MemoryShortSeen(e) + ": open the page with mem=" + std::to_string(*e.remedy_kb) +
             " (or without mem=) to give it more.";
    }
    return host::MemoryShortSeen(e) + ", and " + std::to_string(e.most_kb) +
           " KB is the most there is: the program needs less.";
  }

  std::string operator()(const host::FileAbsent& e) const {
    return "The program asked for " + e.name + ", but the page's data files " +
           (e.directory ? "have a directory of that name" : "lack it") + ": " + kReload + ".";
  }

  std::string operator()(const host::FileTooShort& e) const {
    return host::FileTooShortSeen(e) + "; " + kReload + ".";
  }

  std::string operator()(const host::FileWrongKind& e) const {
    return host::FileWrongKindSeen(e) + "; " + kReload + ".";
  }

  std::string operator()(const host::FileTooLarge& e) const {
    return host::FileTooLargeSeen(e) + "; " + kReload + ".";
  }

  std::string operator()(const host::FileNotSaved& e) const {
    return "The program could not write back " + e.name + ": it " +
           host::NotSavedWhy(e.why, e.host_errno) + ", so its settings were not saved: " + kReload +
           ".";
  }
};

struct DiagnosticWords {
  std::string operator()(const host::CannotStart& d) const {
    return "the machine cannot start: " + d.reason;
  }
  std::string operator()(const host::OutputNotKept& d) const {
    return "cannot keep " + d.output + ": " + d.reason;
  }
  std::string operator()(const host::ScreenshotNotReached& d) const {
    return "no capture of retrace " + std::to_string(d.frame) + ": the run ended at retrace " +
           std::to_string(d.last_frame);
  }
  std::string operator()(const host::MachineCrashed& d) const {
    return "the program crashed the machine: " + d.fault;
  }
  std::string operator()(const host::Explanation& e) const { return PageWords(e); }
};

}  // namespace

std::string PageWords(const host::Explanation& explanation) {
  return std::visit(ExplanationWords{}, explanation);
}

std::string PageWords(const host::Diagnostic& diagnostic) {
  return std::visit(DiagnosticWords{}, diagnostic);
}

}  // namespace web
