#include "host/options.h"

#include <CLI/CLI.hpp>

#include <algorithm>

#include "host/option_values.h"

namespace host {

namespace {

// A number through host::ParseNumber, or a ValidationError naming the flag.
uint64_t ParseNumber(const OptionRow& row, std::string_view text, uint64_t min, uint64_t max,
                     int base = 10) {
  try {
    return host::ParseNumber(text, min, max, base);
  } catch (const OptionValueError& e) {
    throw CLI::ValidationError(row.flag, e.what());
  }
}

Screenshot ParseScreenshot(const OptionRow& row, std::string_view text) {
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon + 1 == text.size()) {
    throw CLI::ValidationError(row.flag, "expected FRAME:FILE.png or end:FILE.png");
  }
  const std::string_view frame = text.substr(0, colon);
  return Screenshot{
      frame == "end" ? Screenshot::kAtEnd : ParseNumber(row, frame, 1, Screenshot::kAtEnd - 1),
      std::filesystem::path(text.substr(colon + 1))};
}

// Adds an option whose one value goes through parse(row, value, options).
template <class Parse>
CLI::Option* AddParsed(CLI::App& app, const OptionRow& row, LaunchOptions& options, Parse parse) {
  return app.add_option_function<std::string>(
      row.flag, [&row, &options, parse](const std::string& value) { parse(row, value, options); },
      row.help);
}

// Adds an option whose one value is a path, kept in options.*field.
template <class Field>
CLI::Option* AddPath(CLI::App& app, const OptionRow& row, LaunchOptions& options,
                     Field LaunchOptions::*field) {
  return AddParsed(app, row, options,
                   [field](const OptionRow&, const std::string& v, LaunchOptions& o) {
                     o.*field = std::filesystem::path(v);
                   });
}

const OptionRow kOptions[] = {
    {"--data", "DIR",
     "the directory that stands for DOS's current directory; VELDRIN.CFG is written there "
     "(default: the current directory when it holds VELDRIN.CFG, else your data folder, named "
     "below)",
     [](CLI::App& app, const OptionRow& row, LaunchOptions& o) {
       return AddPath(app, row, o, &LaunchOptions::data_dir);
     }},
    {"--reset-data", nullptr,
     "put the built data files back into your data folder (your settings too), then run from it",
     [](CLI::App& app, const OptionRow& row, LaunchOptions& o) {
       return app.add_flag(row.flag, o.reset_data, std::string(row.help))->excludes("--data");
     }},
    {"--quiet", nullptr,
     "say nothing on standard error or in the window about what the machine saw go wrong",
     [](CLI::App& app, const OptionRow& row, LaunchOptions& o) {
       return app.add_flag(row.flag, o.quiet, std::string(row.help));
     }},
    {"--headless", nullptr,
     "run on the virtual clock: the same options give the same frames, sound and console, "
     "byte for byte",
     [](CLI::App& app, const OptionRow& row, LaunchOptions& o) {
       return app.add_flag(row.flag, o.headless, std::string(row.help));
     }},
    {"--keys", "KEYS",
     "scripted keys, space-separated FRAME:NAME: press at the start of retrace FRAME (from 1), "
     "release 3 retraces later; NAME+ only presses, NAME- only releases; NAME is Esc, Enter, "
     "Space, Up, Down, Left, Right (the grey arrows), a letter or digit, or 0xHH to send that "
     "one raw scan-code byte",
     [](CLI::App& app, const OptionRow& row, LaunchOptions& o) {
       return AddParsed(app, row, o,
                        [](const OptionRow& row, const std::string& v, LaunchOptions& o) {
                          try {
                            o.keys = ParseKeyScript(v);
                          } catch (const KeyScriptError& e) {
                            throw CLI::ValidationError(row.flag, e.what());
                          }
                        });
     }},
    {"--max-frames", "N", "stop the machine at the start of retrace N, with exit status 3",
     [](CLI::App& app, const OptionRow& row, LaunchOptions& o) {
       return AddParsed(app, row, o,
                        [](const OptionRow& row, const std::string& v, LaunchOptions& o) {
                          o.max_frames = ParseNumber(row, v, 1, UINT64_MAX);
                        });
     }},
    {"--screenshot", "F:FILE.png",
     "repeatable: at the start of retrace F write the screen as an indexed PNG (mode 13h "
     "320x200, text mode 640x400; the palette is the DAC's 256 entries); F = end: the screen "
     "as the run left it",
     [](CLI::App& app, const OptionRow& row, LaunchOptions& o) {
       return app
           .add_option_function<std::vector<std::string>>(
               row.flag,
               [&row, &o](const std::vector<std::string>& values) {
                 for (const std::string& v : values)
                   o.screenshots.push_back(ParseScreenshot(row, v));
               },
               row.help)
           ->expected(1)
           ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
           ->allow_extra_args(false);
     }},
    {"--wav", "FILE",
     "write everything the card played, from its first transfer, as 8-bit unsigned mono PCM WAV "
     "at the rate it first played at",
     [](CLI::App& app, const OptionRow& row, LaunchOptions& o) {
       return AddPath(app, row, o, &LaunchOptions::wav);
     }},
    {"--console", "FILE", "write the raw bytes the program printed through DOS",
     [](CLI::App& app, const OptionRow& row, LaunchOptions& o) {
       return AddPath(app, row, o, &LaunchOptions::console);
     }},
    {"--sb", "PORT,IRQ,DMA",
     "the machine's Sound Blaster: hex base port, IRQ 2-7, 8-bit DMA channel 0-3; or none for a "
     "machine without a card (default 220,5,1)",
     [](CLI::App& app, const OptionRow& row, LaunchOptions& o) {
       return AddParsed(app, row, o,
                        [](const OptionRow& row, const std::string& v, LaunchOptions& o) {
                          try {
                            o.sound_blaster = ParseSoundBlaster(v);
                          } catch (const OptionValueError& e) {
                            throw CLI::ValidationError(row.flag, e.what());
                          }
                        });
     }},
    {"--mem", "KB", "conventional memory for the DOS arena, 64 to 640 (default 640)",
     [](CLI::App& app, const OptionRow& row, LaunchOptions& o) {
       return AddParsed(
           app, row, o, [](const OptionRow& row, const std::string& v, LaunchOptions& o) {
             o.memory_kb = static_cast<uint32_t>(ParseNumber(row, v, kMinMemoryKb, kMaxMemoryKb));
           });
     }},
    {"--fullscreen", nullptr, "window: start in borderless full screen (Alt+Enter toggles)",
     [](CLI::App& app, const OptionRow& row, LaunchOptions& o) {
       return app.add_flag(row.flag, o.full_screen, std::string(row.help));
     }},
    {"--window-size", "WxH",
     "window: its first size, at least 640x480 (default: about three quarters of the desktop, "
     "at 4:3)",
     [](CLI::App& app, const OptionRow& row, LaunchOptions& o) {
       return AddParsed(
           app, row, o, [](const OptionRow& row, const std::string& v, LaunchOptions& o) {
             const std::vector<std::string_view> parts = Split(v, 'x');
             if (parts.size() != 2) throw CLI::ValidationError(row.flag, "expected WxH");
             o.window_size = {static_cast<int>(ParseNumber(row, parts[0], 640, 16384)),
                              static_cast<int>(ParseNumber(row, parts[1], 480, 16384))};
           });
     }},
    {"--integer-scaling", nullptr,
     "window: the picture at the largest whole multiple of its shown shape (320x240) that fits",
     [](CLI::App& app, const OptionRow& row, LaunchOptions& o) {
       return app.add_flag(row.flag, o.integer_scaling, std::string(row.help));
     }},
    {"--no-aspect", nullptr, "window: square pixels (320x200 as 16:10) instead of the CRT's 4:3",
     [](CLI::App& app, const OptionRow& row, LaunchOptions& o) {
       return app.add_flag(row.flag, o.no_aspect, std::string(row.help));
     }},
    {"--audio-buffer", "MS",
     "window: milliseconds from the card to the speaker, 5 to 500 (default 20)",
     [](CLI::App& app, const OptionRow& row, LaunchOptions& o) {
       return AddParsed(app, row, o,
                        [](const OptionRow& row, const std::string& v, LaunchOptions& o) {
                          o.audio_buffer_ms = static_cast<int>(ParseNumber(row, v, 5, 500));
                        });
     }},
    {"--mute", nullptr, "window: start with the sound muted (Ctrl+F8 toggles)",
     [](CLI::App& app, const OptionRow& row, LaunchOptions& o) {
       return app.add_flag(row.flag, o.mute, std::string(row.help));
     }},
    {"--capture-dir", "DIR",
     "window: where the hotkeys put screenshots, sound recordings and videos (default capture/)",
     [](CLI::App& app, const OptionRow& row, LaunchOptions& o) {
       return AddPath(app, row, o, &LaunchOptions::capture_dir);
     }},
    {"--video", "FILE",
     "record the whole run, picture and sound, into FILE (such as run.mp4) through ffmpeg",
     [](CLI::App& app, const OptionRow& row, LaunchOptions& o) {
       return AddPath(app, row, o, &LaunchOptions::video);
     }},
    {"--window-stats", "FILE",
     "window: write what the window measured at the end (frames shown, sound underruns, key to "
     "frame latencies)",
     [](CLI::App& app, const OptionRow& row, LaunchOptions& o) {
       return AddPath(app, row, o, &LaunchOptions::window_stats);
     }},
};

}  // namespace

std::span<const OptionRow> OptionTable() {
  return kOptions;
}

std::optional<int> ParseOptions(const std::vector<std::string>& args, LaunchOptions& options,
                                std::ostream& out, std::ostream& err, const std::string& footer) {
  CLI::App app{"Runs the VeldriN intro on its virtual PC.", "veldrin"};
  if (!footer.empty()) app.footer(footer);
  for (const OptionRow& row : OptionTable()) {
    CLI::Option* option = row.add(app, row, options);
    if (row.value_name) option->type_name(row.value_name);
  }
  std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 takes them last first
  try {
    app.parse(std::move(reversed));
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return 0;
  } catch (const CLI::ParseError& e) {
    err << "veldrin: " << e.what() << " (see --help)\n";
    return 2;
  }
  std::stable_sort(options.screenshots.begin(), options.screenshots.end(),
                   [](const Screenshot& a, const Screenshot& b) { return a.frame < b.frame; });
  return std::nullopt;
}

}  // namespace host
