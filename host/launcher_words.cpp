#include "host/launcher_words.h"

#include <pwd.h>
#include <unistd.h>

#include <iterator>
#include <string>

#include "host/explanation_words.h"
#include "host/option_values.h"

namespace host {

namespace {

// What to do about a file that was not written.
struct NotWrittenRemedy {
  pc::FileNotWritten::Why why;
  const char* remedy;
};
constexpr NotWrittenRemedy kNotWritten[] = {
    {pc::FileNotWritten::Why::kReadOnly, "make it writable"},
    {pc::FileNotWritten::Why::kDirectory,
     "remove the directory (a file of that name is made again with --reset-data)"},
    {pc::FileNotWritten::Why::kMissing, "put the file back (without --data, --reset-data does)"},
    {pc::FileNotWritten::Why::kRefused, "let this user write there"},
    {pc::FileNotWritten::Why::kWriteFailed, "check the disk"},
    {pc::FileNotWritten::Why::kDiskFull, "make room on the disk"},
};

const char* RemedyFor(pc::FileNotWritten::Why why) {
  for (const NotWrittenRemedy& row : kNotWritten) {
    if (row.why == why) return row.remedy;
  }
  return kNotWritten[std::size(kNotWritten) - 1].remedy;  // every reason has its row
}

// This process's user, by name where it has one.
std::string UserName() {
  const passwd* user = getpwuid(geteuid());
  return user && user->pw_name ? user->pw_name : "uid " + std::to_string(geteuid());
}

std::string Remedy(const FileNotSaved& e) {
  using Why = pc::FileNotWritten::Why;
  if (e.why == Why::kRefused || e.why == Why::kWriteFailed) {
    switch (RefusalOf(e.host_errno)) {
      case HostRefusal::kNone:
      case HostRefusal::kOther:
        break;
      case HostRefusal::kPermissions:
        return "let the user " + UserName() + " write in " + e.folder.string() +
               " (or run as its owner)";
      case HostRefusal::kReadOnlyFileSystem:
        return "mount it writable, or run from a folder on a writable one with --data";
      case HostRefusal::kDiskFull:
        return "make room on the disk";
      case HostRefusal::kQuota:
        return "make room within the quota";
    }
  }
  return RemedyFor(e.why);
}

std::string SbOption(const pc::SoundBlasterConfig& card) {
  return "--sb " + FormatSoundBlaster(card);
}

struct ExplanationWords {
  std::string operator()(const CardNotFound& e) const {
    std::string line = CardNotFoundSeen(e) + (e.card ? "" : " (--sb none)") +
                       ", so nothing answered: run with " + SbOption(e.remedy);
    if (e.setup && e.setup->what == SetupChoice::What::kSoundOff) {
      line += " (once is enough if you then turn the sound off in the set-up screen)";
    } else if (e.setup) {
      line += " (once is enough if you then choose port " + PortHex(e.setup->value) +
              " in the set-up screen)";
    }
    return line + ".";
  }

  std::string operator()(const SoundSettingUnserved& e) const {
    if (!e.remedy) return SettingUsedSeen(e) + SettingUsedAlone(e);
    std::string line = SettingUsedSeen(e) + "; the card uses " + CardsSetting(e) +
                       ", so its sound stays silent: run with " + SbOption(*e.remedy);
    if (e.setup) line += ", or choose " + CardsSetting(e) + " in the set-up screen";
    return line + ".";
  }

  std::string operator()(const MemoryShort& e) const {
    if (e.remedy_kb) {
      return MemoryShortSeen(e) + ": --mem " + std::to_string(*e.remedy_kb) +
             " (the default) gives it more.";
    }
    return MemoryShortSeen(e) + ", and " + std::to_string(e.most_kb) +
           " KB (the default of --mem) is the most there is: the program needs less.";
  }

  std::string operator()(const FileAbsent& e) const {
    return "The program asked for " + e.name + ", but the data folder " + e.folder.string() +
           (e.directory ? " has a directory of that name: put the file there instead"
                        : " lacks it: put the file there") +
           " (without --data, --reset-data puts the built files back).";
  }

  std::string operator()(const FileTooShort& e) const {
    return FileTooShortSeen(e) + "; put the whole file in " + e.folder.string() +
           " (without --data, --reset-data puts the built files back).";
  }

  std::string operator()(const FileWrongKind& e) const {
    const bool cut = !e.reason.empty() && !e.refused;
    return FileWrongKindSeen(e) + "; put " + (cut ? "the whole file" : "the right one") + " in " +
           e.folder.string() + " (without --data, --reset-data puts the built files back).";
  }

  std::string operator()(const FileTooLarge& e) const {
    return FileTooLargeSeen(e) + "; put the right one in " + e.folder.string() + ".";
  }

  std::string operator()(const FileNotSaved& e) const {
    return "The program could not write back " + e.name + " in " + e.folder.string() + ": it " +
           NotSavedWhy(e.why, e.host_errno) +
           ", so what it saved there (its settings) was not saved: " + Remedy(e) + ".";
  }
};

struct DiagnosticWords {
  std::string operator()(const CannotStart& d) const {
    return "the machine cannot start: " + d.reason;
  }
  std::string operator()(const OutputNotKept& d) const {
    return "cannot write " + d.output + ": " + d.reason;
  }
  std::string operator()(const ScreenshotNotReached& d) const {
    return "no screenshot " + d.output + ": the run ended at retrace " +
           std::to_string(d.last_frame) + ", before retrace " + std::to_string(d.frame);
  }
  std::string operator()(const MachineCrashed& d) const {
    return "the program crashed the machine: " + d.fault;
  }
  std::string operator()(const Explanation& e) const { return LauncherWords(e); }
};

}  // namespace

std::string LauncherWords(const Explanation& explanation) {
  return std::visit(ExplanationWords{}, explanation);
}

std::string LauncherWords(const Diagnostic& diagnostic) {
  return std::visit(DiagnosticWords{}, diagnostic);
}

}  // namespace host
