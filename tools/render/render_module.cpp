// Plays an S3M module through the intro's own player and mixer, as the intro would play it
// from the menu, into an 8-bit mono WAV file at the card's 45,455 Hz.
//   render_module [--seconds S] [--note-table FILE] [--quiet] MODULE.s3m OUT.wav
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "host/wav_writer.h"
#include "tools/render/module_check.h"
#include "tools/render/module_render.h"

namespace {

// An hour is both the largest --seconds accepted and the point where a song that never loops is
// cut off: 163,636,363 bytes.
constexpr double kLongestSeconds = 3600;
constexpr auto kProgressEvery = std::chrono::milliseconds(200);
constexpr size_t kChunkBytes = 4096;

// Replaces bytes with the file's raw contents. An empty file still counts as read, so judging an
// empty module is left to CheckModule.
bool ReadWhole(const std::string& file, std::vector<uint8_t>& bytes) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), {});
  return !in.bad();
}

// Returns the exit status as well, so main can report and leave in one statement; the loop over
// check.errors ignores it to print each error first.
int Fail(const std::string& what, const std::string& message) {
  std::cerr << "render_module: " << what << ": " << message << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "Plays an S3M module through the intro's own player and mixer into a WAV file: 8-bit "
      "mono at 45,455 Hz, the bytes the intro's sound card would play."};
  std::string module_file, wav_file;
  std::string note_table_file = std::string(VELDRIN_DATA_DIR) + "/NOTTABLE.SB";
  double seconds = 0;
  bool quiet = false;
  app.add_option("MODULE", module_file, "the module (.s3m)")->required();
  app.add_option("OUT", wav_file, "the WAV file to write")->required();
  app.add_option("--seconds", seconds,
                 "how long to render, looping as the player does (default: until the song comes "
                 "back to an order it has played, at most 3600)")
      ->check(CLI::Range(0.001, kLongestSeconds));
  app.add_option("--note-table", note_table_file,
                 "the player's NOTTABLE.SB (default: the built data's)");
  app.add_flag("--quiet", quiet, "no notes, progress or summary on standard error");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // --help is the one parse "error" that succeeds; a bad command line is status 2.
    return app.exit(error) == 0 ? 0 : 2;
  }

  std::vector<uint8_t> module, note_table;
  if (!ReadWhole(module_file, module)) return Fail(module_file, "cannot be read");
  if (!ReadWhole(note_table_file, note_table))
    return Fail(note_table_file, "cannot be read (build the data target, or give --note-table)");
  const render::ModuleCheck check = render::CheckModule(module);
  if (!check.errors.empty()) {
    for (const std::string& error : check.errors) Fail(module_file, error);
    return 1;
  }
  // The player plays these on; what it plays is not what the file means.
  for (const std::string& warning : check.warnings)
    std::cerr << "render_module: " << module_file << ": warning: " << warning << "\n";
  if (!quiet)
    for (const std::string& note : check.notes)
      std::cerr << "render_module: " << module_file << ": note: " << note << "\n";

  const bool to_loop = seconds == 0;
  const auto wanted = static_cast<size_t>((to_loop ? kLongestSeconds : seconds) * render::kRateHz);
  const bool progress = !quiet && isatty(STDERR_FILENO);
  std::unique_ptr<render::ModuleRenderer> renderer;
  try {
    renderer = std::make_unique<render::ModuleRenderer>(module, note_table);
  } catch (const render::RenderError& error) {
    return Fail(module_file, error.what());
  }
  host::WavFile wav;
  std::string error;
  if (!wav.Open(wav_file, render::kWavRateHz, error)) return Fail(wav_file, error);

  // The sound goes to the file a chunk at a time, so an hour costs no more memory than a second.
  std::vector<uint8_t> chunk(kChunkBytes);
  size_t made = 0;
  auto shown = std::chrono::steady_clock::now();
  try {
    while (made < wanted && !(to_loop && renderer->Looped())) {
      const size_t n =
          renderer->Render(std::span(chunk).first(std::min(kChunkBytes, wanted - made)), to_loop);
      wav.Append(std::span(chunk).first(n), render::kWavRateHz);
      made += n;
      if (progress && std::chrono::steady_clock::now() - shown >= kProgressEvery) {
        shown = std::chrono::steady_clock::now();
        std::fprintf(stderr, "\rrender_module: %.1f s", made / render::kRateHz);
        if (!to_loop) std::fprintf(stderr, " of %.1f s", seconds);
        std::fflush(stderr);
      }
    }
  } catch (const render::RenderError& failure) {
    wav.Close(error);
    std::filesystem::remove(wav_file);
    return Fail(module_file, failure.what());
  }
  if (progress) std::fprintf(stderr, "\r\033[K");
  if (!wav.Close(error)) return Fail(wav_file, error);
  if (!quiet) {
    const char* end = !to_loop        ? ""
                      : made < wanted ? ", to where the song loops"
                                      : ", the longest render (the song did not loop)";
    std::fprintf(stderr, "render_module: %s: %.1f s, %zu bytes at %u Hz%s\n", wav_file.c_str(),
                 made / render::kRateHz, made, render::kWavRateHz, end);
  }
  return 0;
}
