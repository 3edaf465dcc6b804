/*
 * Assembles a song module from a header file, instruments and numbered pattern files. Everything
 * is read first, then checked against the player's limits, and only then copied or moved into the
 * module. Time plays through the order list to find when the song loops; it indexes orders and
 * patterns without tests of its own, so it relies on ReadHeader and CheckPatterns having passed.
 */
#include "tools/databuilder/song.h"

#include <algorithm>
#include <set>

#include "tools/databuilder/instruments.h"
#include "tools/databuilder/note_table.h"
#include "tools/databuilder/pattern_text.h"
#include "tools/databuilder/source_text.h"

namespace databuilder {
namespace {

constexpr int kEffectChannel = 6;  // the menus' sound effects play on the seventh channel
constexpr uint8_t kOrderEnd = 255;

struct Header {
  std::string title;
  int speed = 6, tempo = 125;
  std::vector<uint8_t> orders;
};

// A repeated title, speed or tempo replaces the earlier one, while repeated orders lines add to
// the list.
Header ReadHeader(const std::filesystem::path& source) {
  Header header;
  for (const SourceLine& line : ReadSourceLines(source)) {
    const auto words = SplitWords(line.text);
    const std::string& key = words[0];
    if (key == "title") {
      // Cut from the line rather than from words, so runs of spaces inside the title survive. A
      // bare "title" gives an empty one.
      header.title = line.text.substr(5);
      header.title.erase(0, header.title.find_first_not_of(' '));
      if (header.title.size() > 27) throw SourceError(line, "the title has at most 27 characters");
    } else if (key == "speed" && words.size() == 2) {
      header.speed = ParseInt(line, words[1], 1, 31);
    } else if (key == "tempo" && words.size() == 2) {
      header.tempo = ParseInt(line, words[1], 32, 255);
    } else if (key == "orders") {
      for (size_t i = 1; i < words.size(); ++i)
        header.orders.push_back(static_cast<uint8_t>(ParseInt(line, words[i], 0, 24)));
    } else {
      throw SourceError(line, "expected title, speed N, tempo N or orders N...");
    }
  }
  if (header.orders.empty()) throw SourceError(source.string(), "no orders");
  // 126 orders and one end marker make 127 entries, which BuildSong pads to 128.
  if (header.orders.size() > 126) throw SourceError(source.string(), "more than 126 orders");
  return header;
}

std::vector<PatternSource> ReadPatterns(const std::filesystem::path& dir, const Phrases& phrases) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.path().extension() == ".txt") files.push_back(entry.path());
  // Directory order is unspecified; sorting makes a file's place in the list its pattern number.
  std::sort(files.begin(), files.end());
  std::vector<PatternSource> patterns;
  for (const auto& file : files) {
    const std::string name = file.filename().string();
    // The fourth file must start with "03-". A gap or a duplicate number shifts the count and
    // fails at the first file that no longer matches.
    const std::string expected =
        (patterns.size() < 10 ? "0" : "") + std::to_string(patterns.size());
    if (name.compare(0, 2, expected) != 0 || name.size() < 3 || name[2] != '-')
      throw SourceError(file.string(),
                        "pattern files are named " + expected + "-name.txt, in order");
    patterns.push_back(ReadPattern(file, phrases));
  }
  return patterns;
}

// Rows are reported from 0 as they are stored, channels from 1.
void Check(bool ok, const PatternSource& p, int row, int channel, const std::string& message) {
  if (ok) return;
  throw SourceError(
      SourceLine{p.file, p.line[row][channel], ""},
      "row " + std::to_string(row) + ", ch" + std::to_string(channel + 1) + ": " + message);
}

// The rules of the intro's player that a tracker would not enforce.
void CheckPatterns(const std::vector<PatternSource>& patterns, const Header& header,
                   const std::vector<s3m::Instrument>& instruments) {
  for (const PatternSource& p : patterns) {
    for (int r = 0; r < s3m::Pattern::kRows; ++r) {
      for (int c = 0; c < kSongChannels; ++c) {
        const s3m::Cell& cell = p.pattern.rows[r][c];
        if (p.line[r][c] == 0) continue;
        Check(c != kEffectChannel, p, r, c, "the seventh channel is kept for the sound effects");
        // Instruments count from 1, and 0 passes here as none. This test and the one for O's
        // instrument must both come before the sample lookup, which subtracts 1.
        Check(cell.instrument <= instruments.size(), p, r, c, "no such instrument");
        // B counts in the header's orders, without the end marker.
        if (cell.command == s3m::Command('B'))
          Check(cell.info < header.orders.size(), p, r, c, "B jumps past the order list");
        if (cell.command == s3m::Command('O')) {
          Check(cell.instrument != 0, p, r, c, "O needs a note in its cell");
          // O's value counts blocks of 256 bytes: 4 starts at byte 1024, so the sample needs at
          // least 1025 bytes.
          Check(cell.info * 256u < instruments[cell.instrument - 1].data.size(), p, r, c,
                "O starts past the sample's end");
        }
      }
    }
  }
  // Has to come before the lookup of the last pattern below, which uses an order as an index.
  for (uint8_t order : header.orders) {
    if (order >= patterns.size())
      throw SourceError("song.txt", "order names pattern " + std::to_string(order) + " of " +
                                        std::to_string(patterns.size()));
  }
  // The player never plays the order list's last entry, so the song must jump back itself.
  const PatternSource& last = patterns[header.orders.back()];
  bool jumps = false;
  // A B on any channel will do, but only in row 63; one in an earlier row does not satisfy this
  // rule.
  for (int c = 0; c < kSongChannels; ++c)
    jumps = jumps || last.pattern.rows[63][c].command == s3m::Command('B');
  if (!jumps) throw SourceError(last.file, "the last pattern of the order list ends with a B jump");
}

void CheckSampleMemory(const std::vector<s3m::Instrument>& instruments) {
  // Each instrument costs a 16-byte record besides its data: ten of them leave 261,984 bytes for
  // samples. Filling the memory exactly is allowed.
  size_t used = 16 * instruments.size();
  for (const auto& i : instruments) {
    if (i.data.size() > 0xFFFF) throw SourceError(i.name, "a sample is at most 65,535 bytes");
    used += i.data.size();
  }
  if (used > kSampleMemoryBytes)
    throw SourceError("instruments.txt", "samples take " + std::to_string(used) + " bytes of " +
                                             std::to_string(kSampleMemoryBytes));
}

// Adds up row lengths until the first B is met. That B's row is played in full, so it is included
// in both totals.
SongTiming Time(const Header& header, const std::vector<PatternSource>& patterns) {
  SongTiming timing;
  int speed = header.speed, tempo = header.tempo;
  size_t order = 0;
  int row = 0;
  // Remembers each visited place, so a song without a reachable B also ends, when it comes back to
  // a row already played.
  std::set<std::pair<size_t, int>> seen;
  while (seen.insert({order, row}).second) {
    const auto& cells = patterns[header.orders[order]].pattern.rows[row];
    int jump = -1;
    bool brk = false;
    for (int c = 0; c < kSongChannels; ++c) {
      const s3m::Cell& cell = cells[c];
      // Speed and tempo are applied before the row is timed, so they already affect their own row,
      // and they stay in force afterwards. If several channels jump, the highest channel's B wins.
      if (cell.command == s3m::Command('A')) speed = cell.info;
      if (cell.command == s3m::Command('T')) tempo = cell.info;
      if (cell.command == s3m::Command('B')) jump = cell.info;
      if (cell.command == s3m::Command('C')) brk = true;
    }
    timing.seconds_to_loop += PlayerRowSeconds(speed, tempo);
    ++timing.rows_to_loop;
    if (jump >= 0) {
      timing.loop_order = jump;
      return timing;
    }
    // C goes to row 0 of the next order, as does running off the last row; its value is not used.
    // Behind the last order comes the first.
    if (brk || ++row == s3m::Pattern::kRows) {
      row = 0;
      order = (order + 1) % header.orders.size();
    }
  }
  return timing;
}

}  // namespace

double PlayerRowSeconds(int speed, int tempo) {
  // Integer division drops the fraction. Speed 6 at tempo 125 gives 5049 steps; at tempo 126 it is
  // 5008.9, cut to 5008. Even at speed 255 the product is 1,716,660,000, which fits a 32-bit long.
  const long steps = 6'732'000L * speed / (64L * tempo);
  return static_cast<double>(steps) / kCardRateHz;
}

Song BuildSong(const std::filesystem::path& music_dir) {
  const Header header = ReadHeader(music_dir / "song.txt");
  auto instruments = BuildInstruments(music_dir / "instruments.txt");
  const auto patterns =
      ReadPatterns(music_dir / "patterns", ReadPhrases(music_dir / "phrases.txt"));
  if (patterns.empty()) throw SourceError((music_dir / "patterns").string(), "no patterns");
  // A pattern takes 320 bytes for each channel, used or not. A total that equals the limit is
  // refused as well.
  if (320 * kSongChannels * static_cast<int>(patterns.size()) >= kPatternMemoryBytes)
    throw SourceError((music_dir / "patterns").string(), "more patterns than the player holds");
  CheckPatterns(patterns, header, instruments);
  CheckSampleMemory(instruments);

  Song song;
  song.module.title = header.title;
  song.module.channels = kSongChannels;
  song.module.initial_speed = static_cast<uint8_t>(header.speed);
  song.module.initial_tempo = static_cast<uint8_t>(header.tempo);
  song.module.orders = header.orders;
  // An end marker closes the list; the format wants an even count.
  song.module.orders.push_back(kOrderEnd);
  // Three orders and the marker already make four entries; four orders make five and get a second
  // marker.
  if (song.module.orders.size() % 2 != 0) song.module.orders.push_back(kOrderEnd);
  for (const auto& p : patterns) song.module.patterns.push_back(p.pattern);
  // The instruments are moved out here, so both checks that read them have to come earlier.
  song.module.instruments = std::move(instruments);
  // Timing uses the header's own list, which has no end markers that could be taken for pattern
  // numbers.
  song.timing = Time(header, patterns);
  return song;
}

}  // namespace databuilder
