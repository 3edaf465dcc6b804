// One run of the whole intro, from DOS's start to the farewell, under the monkey, with the
// checks that a long run must pass.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/soak/monkey.h"

struct RunReport {
  int status = -1;
  uint64_t frames = 0;
  uint64_t arena_checks = 0;
  uint64_t card_irqs = 0;  // card interrupts seen, each checked for a full block
  uint64_t underruns = 0;  // blocks the card started before the mixer had filled them
  uint64_t sound_bytes = 0;
  uint32_t high_water_paragraphs = 0;
  MonkeyTally tally;
  Settings accepted{};
  std::vector<std::string> failures;
};

// Runs the intro on a fresh machine whose data directory is data_dir (the configuration file
// the last run left there included). settings: what that file holds; the monkey heads for the
// end of the run after budget_frames.
RunReport SoakRun(const std::filesystem::path& data_dir, const Settings& settings,
                  SoakRandom& random, uint64_t budget_frames);
