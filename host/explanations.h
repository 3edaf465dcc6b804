// What the machine saw go wrong, as records: for each observation, what the program asked for,
// what the machine has, and the remedy (the card to give it, the memory, the file and the
// folder, and whether the program's own set-up screen offers a way). No words in here: each
// front end says the records for its users (launcher_words.h for the launcher and the window,
// web/page_words.h for the page).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "platform/machine.h"
#include "platform/observations.h"
#include "program/description.h"

namespace host {

// A choice of the program's set-up screen that suits the machine as it is: after one run with
// the remedy, choosing it there is enough.
struct SetupChoice {
  enum class What { kSoundOff, kPort, kIrq, kDma };
  What what = What::kSoundOff;
  uint16_t value = 0;  // the port, the IRQ line or the DMA channel to choose
  friend bool operator==(const SetupChoice&, const SetupChoice&) = default;
};

// The program looked for a card where the machine has none.
struct CardNotFound {
  uint16_t asked_port = 0;
  std::optional<pc::SoundBlasterConfig> card;  // the machine's, if it has one
  pc::SoundBlasterConfig remedy;               // the card that answers where the program looks
  std::optional<SetupChoice> setup;
};

// The program set up an IRQ line or a DMA channel that no device serves.
struct SoundSettingUnserved {
  enum class Setting { kIrq, kDma };
  Setting setting = Setting::kIrq;
  uint8_t used = 0;                            // the line or channel the program set up
  std::optional<pc::SoundBlasterConfig> card;  // the machine's; without one there is no remedy
  // The card that serves every setting the program set up: the machine's port, and the
  // program's line and channel.
  std::optional<pc::SoundBlasterConfig> remedy;
  std::optional<SetupChoice> setup;
};

// DOS refused memory.
struct MemoryShort {
  uint64_t asked_bytes = 0;
  uint64_t largest_free_bytes = 0;
  uint32_t memory_kb = 0;             // the machine's
  std::optional<uint32_t> remedy_kb;  // more memory to give it; none when it has the most
  uint32_t most_kb = 0;               // the most a machine can have
};

// A file the program reads is not in the data folder (or a directory has its name).
struct FileAbsent {
  std::string name;  // as the program gave it
  bool directory = false;
  std::filesystem::path folder;  // where it belongs, absolute: the remedy puts it there
};

// A file the program reads is far larger than its kind.
struct FileTooLarge {
  std::string name;
  uint64_t size_bytes = 0;
  uint64_t limit_bytes = 0;
  std::string kind;
  std::filesystem::path folder;  // where the right one belongs
};

// A file the program reads holds fewer bytes than its first read from the start asked for.
struct FileTooShort {
  std::string name;
  uint64_t size_bytes = 0;
  uint64_t read_bytes = 0;
  std::filesystem::path folder;  // where the whole one belongs
};

// A file the program reads lacks what every file of its kind starts with, or the program's
// reader of its kind refused it or read past its end and went on without the rest.
struct FileWrongKind {
  std::string name;
  std::string kind;
  std::filesystem::path folder;  // where the right one belongs
  std::string reason = {};       // the reader's words; empty: it lacks the kind's mark
  bool refused = false;
};

// The program's settings could not be written back.
struct FileNotSaved {
  std::string name;
  pc::FileNotWritten::Why why = pc::FileNotWritten::Why::kRefused;
  std::filesystem::path folder;
  int host_errno = 0;  // the host's reason where the host refused (pc::FileNotWritten)
};

using Explanation = std::variant<CardNotFound, SoundSettingUnserved, MemoryShort, FileAbsent,
                                 FileTooLarge, FileTooShort, FileWrongKind, FileNotSaved>;

// The records for observations, in their order, on the machine config describes, for a program
// whose set-up screen offers setup. Observations about the same card (its IRQ line and its DMA
// channel) get one remedy that matches both.
std::vector<Explanation> Explain(std::span<const pc::Observation> observations,
                                 const pc::MachineConfig& config,
                                 const program::CardChoices& setup);

}  // namespace host
