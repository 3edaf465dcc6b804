// The soak: run after run of the whole headless intro under a seeded monkey until the runs
// together cover --frames retraces, each run starting with the configuration the last one
// saved. Exits 1 when any run fails a check.
//   soak [--frames N] [--seed S]
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "tests/soak/soak_run.h"

namespace {

namespace fs = std::filesystem;

constexpr uint64_t kShortestBudget = 2000;
// With the shortest budget this gives 2,000 to 17,999 frames a run.
constexpr uint64_t kBudgetSpread = 16000;

// A missing or short file leaves the remaining settings at 0, and bytes after the fourth are
// ignored.
Settings ReadSettings(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  Settings settings{};
  for (size_t i = 0; i < settings.size() && i < bytes.size(); ++i) {
    settings[i] = static_cast<uint8_t>(bytes[i]);
  }
  return settings;
}

std::string Hex(const Settings& s) {
  char text[32];
  std::snprintf(text, sizeof text, "%02X %02X %02X %02X", s[0], s[1], s[2], s[3]);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  uint64_t frames = 200000;
  uint64_t seed = 1;
  // Options come in pairs of name and value; a last argument without a value is not looked at.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--frames") {
      frames = std::strtoull(argv[i + 1], nullptr, 10);
    } else if (option == "--seed") {
      seed = std::strtoull(argv[i + 1], nullptr, 10);
    } else {
      std::cerr << "usage: soak [--frames N] [--seed S]\n";
      return 2;
    }
  }

  // The process id keeps soaks running at the same time apart. Anything left under the same name
  // is deleted first.
  const fs::path dir = fs::temp_directory_path() / ("veldrin-soak-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // The runs work on a copy, so the configuration they save doesn't touch the source data.
  fs::copy(VELDRIN_DATA_DIR, dir,
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);

  // One generator serves all runs, so the seed fixes their lengths as well as the keys.
  SoakRandom random(seed);
  Settings settings = ReadSettings(dir / "VELDRIN.CFG");
  RunReport total;
  uint64_t runs = 0;
  bool failed = false;
  while (total.frames < frames) {
    const uint64_t left = frames - total.frames;
    // The last run gets only what is left, even below the shortest budget: with 199,500 of 200,000
    // frames done, its budget is 500. The random number is drawn in any case.
    const uint64_t budget = std::min(left, kShortestBudget + random.Below(kBudgetSpread));
    const RunReport run = SoakRun(dir, settings, random, budget);
    ++runs;
    total.frames += run.frames;
    total.arena_checks += run.arena_checks;
    total.card_irqs += run.card_irqs;
    total.underruns += run.underruns;
    total.sound_bytes += run.sound_bytes;
    // A peak, not a sum: the highest value of any single run counts.
    total.high_water_paragraphs = std::max(total.high_water_paragraphs, run.high_water_paragraphs);
    total.tally.keys += run.tally.keys;
    total.tally.screens_entered += run.tally.screens_entered;
    total.tally.value_changes += run.tally.value_changes;
    total.tally.accepts += run.tally.accepts;
    total.tally.accepts_with_sound += run.tally.accepts_with_sound;
    total.tally.shows += run.tally.shows;
    std::cout << "run " << runs << ": " << run.frames << " frames, " << run.tally.keys << " keys, "
              << run.tally.accepts << " accepts, " << (run.tally.shows ? "show, " : "") << "saved "
              << Hex(run.accepted) << ", " << run.card_irqs << " card interrupts\n";
    // Failures are printed under their run's line, before the loop ends.
    for (const std::string& failure : run.failures) std::cout << "  FAILED: " << failure << "\n";
    failed = !run.failures.empty();
    // The next run expects to start with the settings this one last accepted, which is how the
    // configuration is checked from run to run.
    settings = run.accepted;
    if (failed) break;  // the data directory may no longer be fit for another run
  }
  // The directory goes after a failure too. Repeating a run takes the same seed and the same
  // --frames, since the frame total limits the last budget.
  fs::remove_all(dir);

  std::cout << "soak: seed " << seed << ", " << runs << " runs, " << total.frames << " frames, "
            << total.tally.keys << " keys, " << total.tally.screens_entered << " screens entered, "
            << total.tally.value_changes << " value changes, " << total.tally.accepts
            << " accepts (" << total.tally.accepts_with_sound << " with sound), "
            << total.tally.shows << " shows, " << total.arena_checks << " arena checks, "
            << total.card_irqs << " card interrupts, " << total.underruns << " underruns, "
            << total.sound_bytes << " sound bytes, highest memory " << total.high_water_paragraphs
            << " paragraphs: " << (failed ? "FAILED" : "ok") << "\n";
  // 0 when every run passed, 1 after a failed one; 2 is kept for a wrong option.
  return failed ? 1 : 0;
}
