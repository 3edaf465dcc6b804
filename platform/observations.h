// What the machine saw go wrong: requests its devices and DOS could not serve as the program
// meant them. A program on a real PC met these in silence (a card that never answers, a song
// that never plays, a file that is not there); here the devices and DOS report them into one
// record, and the host may say them in words. Recording changes nothing the program sees.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pc {

// A write to a Sound Blaster's reset port (base + 6) where no card answers.
struct ResetWithoutCard {
  uint16_t base_port = 0;
  friend bool operator==(const ResetWithoutCard&, const ResetWithoutCard&) = default;
};

// An interrupt line enabled at the PIC, or its vector set through DOS, where no device raises
// it.
struct IrqWithoutDevice {
  uint8_t line = 0;
  friend bool operator==(const IrqWithoutDevice&, const IrqWithoutDevice&) = default;
};

// A DMA channel unmasked where no device takes bytes.
struct DmaWithoutDevice {
  uint8_t channel = 0;
  friend bool operator==(const DmaWithoutDevice&, const DmaWithoutDevice&) = default;
};

// DOS refused to allocate or grow a memory block: not enough free memory.
struct MemoryRefused {
  uint32_t asked_paragraphs = 0;
  uint32_t largest_free_paragraphs = 0;  // the most DOS could have given
  friend bool operator==(const MemoryRefused&, const MemoryRefused&) = default;
};

// A file opened for reading that the data folder lacks, or where it has a directory of that
// name; name as the program gave it.
struct FileMissing {
  std::string name;
  bool directory = false;
  friend bool operator==(const FileMissing&, const FileMissing&) = default;
};

// A file opened for reading that is much larger than files of its kind (see KindOf).
struct FileOversized {
  std::string name;
  uint64_t size_bytes = 0;
  uint64_t limit_bytes = 0;
  std::string kind;  // the kind's name
  friend bool operator==(const FileOversized&, const FileOversized&) = default;
};

// A file that held fewer bytes than the program's first read from its start asked for: a file
// cut short or empty, whose missing bytes the program goes on without.
struct FileShort {
  std::string name;
  uint64_t size_bytes = 0;
  uint64_t read_bytes = 0;  // what the read asked for
  friend bool operator==(const FileShort&, const FileShort&) = default;
};

// A file opened for reading that is not what files of its kind are to the program: it lacks the
// bytes every file of its kind holds (see FileKind::magic), or the program's reader of the kind
// refuses it or reads past its end, going on without the rest (see FileKind::check).
struct FileNotOfKind {
  std::string name;
  std::string kind;  // the kind's name
  // The reader's own words ("it enables no channel"); empty: the file lacks the kind's mark.
  std::string reason = {};
  bool refused = false;  // with a reason: refused, not read past its end
  friend bool operator==(const FileNotOfKind&, const FileNotOfKind&) = default;
};

// A file the program meant to write that DOS could not open or create for writing, or a write
// into it that failed.
struct FileNotWritten {
  enum class Why { kReadOnly, kDirectory, kMissing, kRefused, kWriteFailed, kDiskFull };
  std::string name;
  Why why = Why::kRefused;
  // The host's errno where the host refused (the folder's permissions, a read-only file
  // system, a full disk or quota); 0 where DOS itself refused.
  int host_errno = 0;
  friend bool operator==(const FileNotWritten&, const FileNotWritten&) = default;
};

using Observation =
    std::variant<ResetWithoutCard, IrqWithoutDevice, DmaWithoutDevice, MemoryRefused, FileMissing,
                 FileOversized, FileShort, FileNotOfKind, FileNotWritten>;

// What the program's reader of a kind makes of a whole file: it refuses it, or its reads run
// past the file's end; the reason in its own words.
struct FileVerdict {
  bool refused = false;
  std::string reason;
};

// A kind of file the program reads, by its name's extensions (upper case), and the most bytes
// one plausibly holds ("picture", PCX, 1 MB). The program's description names its kinds.
struct FileKind {
  std::vector<std::string> extensions;
  std::string name;
  uint64_t limit_bytes = 0;
  // The bytes every file of the kind holds at magic_offset (a PCX's manufacturer byte, an S3M's
  // "SCRM"); empty: a kind without them.
  std::vector<uint8_t> magic = {};
  uint32_t magic_offset = 0;
  // The program's own judgement of a file of the kind, from its bytes, as its reader reads it;
  // nothing for a file it reads as meant. Empty: a kind without one.
  std::optional<FileVerdict> (*check)(std::span<const uint8_t> bytes) = nullptr;
};
// The kind of file_name (a DOS path; its extension in any case) among kinds, or null.
const FileKind* KindOf(std::string_view file_name, std::span<const FileKind> kinds);

// Every observation once, in the order first seen.
class Observations {
 public:
  // Keeps o unless an equal one is kept already. True when it is new.
  bool Report(Observation o);
  const std::vector<Observation>& all() const { return all_; }

 private:
  std::vector<Observation> all_;
};

}  // namespace pc
