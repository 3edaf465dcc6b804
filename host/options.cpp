#include "host/options.h"

#include <CLI/CLI.hpp>

#include <algorithm>

#include "host/exit_statuses.h"
#include "host/key_script_file.h"
#include "host/option_values.h"

namespace host {

namespace {

constexpr uint64_t kMinWindowWidth = 640, kMinWindowHeight = 480, kMaxWindowSide = 16384;
constexpr uint64_t kMinAudioBufferMs = 5, kMaxAudioBufferMs = 500;

// A number through host::ParseNumber, or a ValidationError naming the flag.
uint64_t ParseNumber(const OptionRow& row, std::string_view text, uint64_t min, uint64_t max,
                     int base = 10) {
  // The shared parser knows nothing of flags or CLI11. Its error is turned into a CLI11 one
  // because ParseOptions catches only those; an OptionValueError would pass through its handlers.
  try {
    return host::ParseNumber(text, min, max, base);
  } catch (const OptionValueError& e) {
    throw CLI::ValidationError(row.flag, e.what());
  }
}

Screenshot ParseScreenshot(const OptionRow& row, std::string_view text) {
  // The first colon splits, so the file name may hold others: "5:a:b.png" is frame 5 and file
  // a:b.png.
  const size_t colon = text.find(':');
  // An empty file name is refused here, while an empty frame, as in ":a.png", is left for
  // ParseNumber to refuse.
  if (colon == std::string_view::npos || colon + 1 == text.size()) {
    throw CLI::ValidationError(row.flag, "expected FRAME:FILE.png or end:FILE.png");
  }
  const std::string_view frame = text.substr(0, colon);
  // kAtEnd is a frame value set aside for the end of the run, so a typed number may go no higher
  // than kAtEnd - 1.
  return Screenshot{
      frame == "end" ? Screenshot::kAtEnd : ParseNumber(row, frame, 1, Screenshot::kAtEnd - 1),
      std::filesystem::path(text.substr(colon + 1))};
}

// Adds an option whose one value goes through parse(row, value, options).
template <class Parse>
CLI::Option* AddParsed(CLI::App& app, const OptionRow& row, LaunchOptions& options, Parse parse) {
  // The lambda runs later, inside app.parse, when this call has long returned. It may hold row by
  // reference because the rows are static, and options because it belongs to the caller of
  // ParseOptions; parse is copied, as it is a parameter of this call.
  return app.add_option_function<std::string>(
      row.flag, [&row, &options, parse](const std::string& value) { parse(row, value, options); },
      row.help);
}

// Adds an option whose one value is a path, kept in options.*field.
template <class Field>
CLI::Option* AddPath(CLI::App& app, const OptionRow& row, LaunchOptions& options,
                     Field LaunchOptions::*field) {
  // Field is deduced, so this takes a member of any type that a path can be assigned to, such as
  // the optional wav. The file system is not looked at here.
  return AddParsed(app, row, options,
                   [field](const OptionRow&, const std::string& v, LaunchOptions& o) {
                     o.*field = std::filesystem::path(v);
                   });
}

const OptionRow kOptions[] = {
    {"--data", "DIR", "the directory that stands for DOS's current directory",
     [](const LaunchOptions&, const HelpFacts& facts) {
       const std::string& file = facts.settings_file;
       return "; " + file + " is written there (default: the current directory when it holds " +
              file + ", else your data folder, named below)";
     },
     [](CLI::App& app, const OptionRow& row, LaunchOptions& o) {
       return AddPath(app, row, o, &LaunchOptions::data_dir);
     }},
    {"--reset-data", nullptr,
     "put the built data files back into your data folder (your settings too), then run from it",
     nullptr,
     [](CLI::App& app, const OptionRow& row, LaunchOptions& o) {
       return app.add_flag(row.flag, o.reset_data, std::string(row.help))->excludes("--data");
     }},
    {"--quiet", nullptr,
     "say nothing on standard error or in the window about what the machine saw go wrong", nullptr,
     [](CLI::App& app, const OptionRow& row, LaunchOptions& o) {
       return app.add_flag(row.flag, o.quiet, std::string(row.help));
     }},
    {"--headless", nullptr,
     "run on the virtual clock: the same options give the same frames, sound and console, "
     "byte for byte",
     nullptr,
     [](CLI::App& app, const OptionRow& row, LaunchOptions& o) {
       return app.add_flag(row.flag, o.headless, std::string(row.help));
     }},
    {"--keys", "KEYS",
     "scripted keys, space-separated FRAME:NAME: press at the start of retrace FRAME (from 1), "
     "release 3 retraces later; NAME+ only presses, NAME- only releases; NAME is Esc, Enter, "
     "Space, Up, Down, Left, Right (the grey arrows), a letter or digit, or 0xHH to send that "
     "one raw scan-code byte; # starts a comment to the end of the line; @FILE reads the keys "
     "from FILE (such as --record-keys writes)",
     nullptr,
     [](CLI::App& app, const OptionRow& row, LaunchOptions& o) {
       return AddParsed(
           app, row, o, [](const OptionRow& row, const std::string& v, LaunchOptions& o) {
             try {
               if (v.starts_with('@')) {
                 o.keys = ParseKeyScript(ReadKeyScriptFile(v.substr(1)));
               } else {
                 o.keys = ParseKeyScript(v);
               }
             } catch (const KeyScriptError& e) {
               throw CLI::ValidationError(
                   row.flag, v.starts_with('@') ? v + ": " + e.what() : std::string(e.what()));
             } catch (const OptionValueError& e) {
               throw CLI::ValidationError(row.flag, e.what());
             }
           });
     }},
    {"--max-frames", "N", "stop the machine at the start of retrace N",
     [](const LaunchOptions&, const HelpFacts&) {
       return ", with exit status " + std::to_string(kStoppedStatus);
     },
     [](CLI::App& app, const OptionRow& row, LaunchOptions& o) {
       return AddParsed(app, row, o,
                        [](const OptionRow& row, const std::string& v, LaunchOptions& o) {
                          // Retraces count from 1, so 0 is refused.
                          o.max_frames = ParseNumber(row, v, 1, UINT64_MAX);
                        });
     }},
    {"--screenshot", "F:FILE.png",
     "repeatable: at the start of retrace F write the screen as an indexed PNG (mode 13h "
     "320x200, text mode 640x400; the palette is the DAC's 256 entries); F = end: the screen "
     "as the run left it",
     nullptr,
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
     nullptr,
     [](CLI::App& app, const OptionRow& row, LaunchOptions& o) {
       return AddPath(app, row, o, &LaunchOptions::wav);
     }},
    {"--console", "FILE", "write the raw bytes the program printed through DOS", nullptr,
     [](CLI::App& app, const OptionRow& row, LaunchOptions& o) {
       return AddPath(app, row, o, &LaunchOptions::console);
     }},
    {"--sb", "PORT,IRQ,DMA", "the machine's Sound Blaster: hex base port",
     [](const LaunchOptions& defaults, const HelpFacts&) {
       return ", IRQ " + std::to_string(kFirstCardIrq) + "-" + std::to_string(kLastCardIrq) +
              ", 8-bit DMA channel 0-" + std::to_string(kLastCardDma) +
              "; or none for a machine without a card (default " +
              FormatSoundBlaster(defaults.sound_blaster) + ")";
     },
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
    {"--mem", "KB", "conventional memory for the DOS arena",
     [](const LaunchOptions& defaults, const HelpFacts&) {
       return ", " + std::to_string(kMinMemoryKb) + " to " + std::to_string(kMaxMemoryKb) +
              " (default " + std::to_string(defaults.memory_kb) + ")";
     },
     [](CLI::App& app, const OptionRow& row, LaunchOptions& o) {
       return AddParsed(
           app, row, o, [](const OptionRow& row, const std::string& v, LaunchOptions& o) {
             o.memory_kb = static_cast<uint32_t>(ParseNumber(row, v, kMinMemoryKb, kMaxMemoryKb));
           });
     }},
    {"--fullscreen", nullptr, "window: start in borderless full screen (Alt+Enter toggles)",
     nullptr,
     [](CLI::App& app, const OptionRow& row, LaunchOptions& o) {
       return app.add_flag(row.flag, o.full_screen, std::string(row.help));
     }},
    {"--raw-frames", nullptr,
     "window: show the latest frame at each refresh, not the retraces mixed as the eye saw "
     "them (Ctrl+F10 toggles)",
     nullptr,
     [](CLI::App& app, const OptionRow& row, LaunchOptions& o) {
       return app.add_flag(row.flag, o.raw_frames, std::string(row.help));
     }},
    {"--window-size", "WxH", "window: its first size",
     [](const LaunchOptions&, const HelpFacts&) {
       return ", at least " + std::to_string(kMinWindowWidth) + "x" +
              std::to_string(kMinWindowHeight) +
              " (default: about three quarters of the desktop, at 4:3)";
     },
     [](CLI::App& app, const OptionRow& row, LaunchOptions& o) {
       return AddParsed(
           app, row, o, [](const OptionRow& row, const std::string& v, LaunchOptions& o) {
             const std::vector<std::string_view> parts = Split(v, 'x');
             if (parts.size() != 2) throw CLI::ValidationError(row.flag, "expected WxH");
             o.window_size = {
                 static_cast<int>(ParseNumber(row, parts[0], kMinWindowWidth, kMaxWindowSide)),
                 static_cast<int>(ParseNumber(row, parts[1], kMinWindowHeight, kMaxWindowSide))};
           });
     }},
    {"--integer-scaling", nullptr,
     "window: the picture at the largest whole multiple of its shown shape (320x240) that fits",
     nullptr,
     [](CLI::App& app, const OptionRow& row, LaunchOptions& o) {
       return app.add_flag(row.flag, o.integer_scaling, std::string(row.help));
     }},
    {"--no-aspect", nullptr, "window: square pixels (320x200 as 16:10) instead of the CRT's 4:3",
     nullptr,
     [](CLI::App& app, const OptionRow& row, LaunchOptions& o) {
       return app.add_flag(row.flag, o.no_aspect, std::string(row.help));
     }},
    {"--audio-buffer", "MS", "window: milliseconds from the card to the speaker",
     [](const LaunchOptions& defaults, const HelpFacts&) {
       return ", " + std::to_string(kMinAudioBufferMs) + " to " +
              std::to_string(kMaxAudioBufferMs) + " (default " +
              std::to_string(defaults.audio_buffer_ms) + ")";
     },
     [](CLI::App& app, const OptionRow& row, LaunchOptions& o) {
       return AddParsed(
           app, row, o, [](const OptionRow& row, const std::string& v, LaunchOptions& o) {
             o.audio_buffer_ms =
                 static_cast<int>(ParseNumber(row, v, kMinAudioBufferMs, kMaxAudioBufferMs));
           });
     }},
    {"--mute", nullptr, "window: start with the sound muted (Ctrl+F8 toggles)", nullptr,
     [](CLI::App& app, const OptionRow& row, LaunchOptions& o) {
       return app.add_flag(row.flag, o.mute, std::string(row.help));
     }},
    {"--capture-dir", "DIR",
     "window: where the hotkeys put screenshots, sound recordings and videos",
     [](const LaunchOptions& defaults, const HelpFacts&) {
       return " (default " + (defaults.capture_dir / "").string() + ")";
     },
     [](CLI::App& app, const OptionRow& row, LaunchOptions& o) {
       return AddPath(app, row, o, &LaunchOptions::capture_dir);
     }},
    {"--video", "FILE",
     "record the whole run, picture and sound, into FILE (such as run.mp4 or run.mkv) through "
     "ffmpeg, the sound in time with the picture",
     nullptr,
     [](CLI::App& app, const OptionRow& row, LaunchOptions& o) {
       return AddPath(app, row, o, &LaunchOptions::video);
     }},
    {"--video-preset", "PRESET",
     "what --video and the window's videos are for: share (the default) to publish or play "
     "anywhere, H.264 1280x800 shown at 4:3 with Opus sound, 60 frames a second mixed as the "
     "eye saw the retraces (with --raw-frames each retrace, at 70.086); archive to keep every "
     "frame's pixels and palette and the card's bytes losslessly, 640x400 indexed PNG frames "
     "at 70.086 a second with 8-bit PCM, in Matroska (.mkv)",
     nullptr,
     [](CLI::App& app, const OptionRow& row, LaunchOptions& o) {
       return AddParsed(app, row, o,
                        [](const OptionRow& row, const std::string& v, LaunchOptions& o) {
                          if (v == "share") {
                            o.video_preset = VideoPreset::kShare;
                          } else if (v == "archive") {
                            o.video_preset = VideoPreset::kArchive;
                          } else {
                            throw CLI::ValidationError(row.flag, "expected share or archive");
                          }
                        });
     }},
    {"--window-stats", "FILE",
     "window: write what the window measured at the end (frames shown, sound underruns, key to "
     "frame latencies)",
     nullptr,
     [](CLI::App& app, const OptionRow& row, LaunchOptions& o) {
       return AddPath(app, row, o, &LaunchOptions::window_stats);
     }},
    {"--record-keys", "FILE",
     "window: write every key byte, with the retrace it reached the machine at, as a key script "
     "that --headless --keys @FILE replays to the same frames, sound and console (from the same "
     "data folder, --sb and --mem); while recording, keys wait for the next retrace",
     nullptr,
     [](CLI::App& app, const OptionRow& row, LaunchOptions& o) {
       return AddPath(app, row, o, &LaunchOptions::record_keys)->excludes("--headless");
     }},
};

}  // namespace

std::span<const OptionRow> OptionTable() {
  return kOptions;
}

std::string HelpOf(const OptionRow& row, const HelpFacts& facts) {
  std::string help = row.help;
  if (row.bounds) help += row.bounds(LaunchOptions{}, facts);
  return help;
}

std::optional<int> ParseOptions(const std::vector<std::string>& args, LaunchOptions& options,
                                std::ostream& out, std::ostream& err, const HelpFacts& facts) {
  CLI::App app{"Runs the VeldriN intro on its virtual PC.", "veldrin"};
  if (!facts.footer.empty()) app.footer(facts.footer);
  for (const OptionRow& row : OptionTable()) {
    CLI::Option* option = row.add(app, row, options);
    option->description(HelpOf(row, facts));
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
    return kBadOptionStatus;
  }
  std::stable_sort(options.screenshots.begin(), options.screenshots.end(),
                   [](const Screenshot& a, const Screenshot& b) { return a.frame < b.frame; });
  return std::nullopt;
}

}  // namespace host
