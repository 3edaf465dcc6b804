#include "host/web/page_parameters.h"

#include <algorithm>
#include <cstdio>

#include "host/key_script.h"
#include "host/option_values.h"

namespace web {

namespace {

// Whether every byte of text is printable ASCII (or, with spaces, ASCII white space too);
// else the first that is not is named in errors, under name.
bool Readable(std::string_view name, std::string_view text, bool spaces,
              std::vector<std::string>& errors) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const bool space = byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r';
    if ((byte > ' ' && byte < 0x7F) || (spaces && space)) continue;
    char why[96];
    std::snprintf(why, sizeof why,
                  "%.*s: byte %zu (0x%02X) is not printable ASCII, so the value is left out",
                  static_cast<int>(name.size()), name.data(), i + 1, unsigned{byte});
    errors.push_back(why);
    return false;
  }
  return true;
}

}  // namespace

PageMachine ReadPageMachine(std::string_view sb, std::string_view mem,
                            std::vector<std::string>& errors) {
  PageMachine machine;
  try {
    if (!sb.empty() && Readable("sb", sb, false, errors))
      machine.card = host::ParseSoundBlaster(sb);
  } catch (const host::OptionValueError& e) {
    errors.push_back(std::string("sb: ") + e.what());
  }
  try {
    if (!mem.empty() && Readable("mem", mem, false, errors)) {
      machine.memory_kb = host::ParseMemoryKb(mem);
    }
  } catch (const host::OptionValueError& e) {
    errors.push_back(std::string("mem: ") + e.what());
  }
  return machine;
}

std::optional<host::LaunchOptions> ReadDeterministicRun(const DeterministicParameters& parameters,
                                                        std::vector<std::string>& errors) {
  host::LaunchOptions options;
  options.headless = true;
  bool bounded = true;
  options.max_frames = kMaxDeterministicFrames;
  if (parameters.frames) {
    try {
      if (!Readable("frames", *parameters.frames, false, errors)) {
        bounded = false;
      } else {
        options.max_frames = host::ParseNumber(*parameters.frames, 1, kMaxDeterministicFrames);
      }
    } catch (const host::OptionValueError& e) {
      errors.push_back(std::string("frames: ") + e.what() + ", so the run cannot start");
      bounded = false;
    }
  }
  try {
    if (Readable("keys", parameters.keys, true, errors)) {
      options.keys = host::ParseKeyScript(parameters.keys);
    }
  } catch (const host::KeyScriptError& e) {
    errors.push_back(std::string("keys: ") + e.what());
  }
  if (!parameters.captures.empty() && Readable("capture", parameters.captures, false, errors)) {
    const std::vector<std::string_view> items = host::Split(parameters.captures, ',');
    if (items.size() > kMaxCaptures) {
      errors.push_back("capture: " + std::to_string(items.size()) +
                       " retraces asked for, but a run keeps at most " +
                       std::to_string(kMaxCaptures) + " screens, so the run cannot start");
      bounded = false;
    } else {
      try {
        std::vector<host::Screenshot> shots;
        for (std::string_view item : items) {
          const uint64_t frame = host::ParseNumber(item, 1, kMaxDeterministicFrames);
          shots.push_back({frame, "retrace " + std::to_string(frame)});
        }
        std::stable_sort(shots.begin(), shots.end(),
                         [](const auto& a, const auto& b) { return a.frame < b.frame; });
        options.screenshots = std::move(shots);
      } catch (const host::OptionValueError& e) {
        errors.push_back(std::string("capture: ") + e.what());
      }
    }
  }
  const PageMachine machine = ReadPageMachine(parameters.sb, parameters.mem, errors);
  options.sound_blaster = machine.card;
  options.memory_kb = machine.memory_kb;
  if (!bounded) return std::nullopt;
  return options;
}

}  // namespace web
