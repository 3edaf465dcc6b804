// The page's interface to the machine: the functions the page's script calls (exported from the
// WebAssembly module), and the one it provides, veldrin_yield, with which the machine gives the
// browser its turn between slices (an Asyncify sleep: the machine's call stack is saved, the
// page's event loop runs, and the page's next tick resumes it).
//
// Texts come from the page as UTF-8 bytes with their length (a NUL among them is a byte like any
// other; a null pointer is a text not given), and go back as C strings; a returned text stays
// valid until the next call that returns one. Errors are returned as text ("" for none), never
// thrown to the page.
#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/dac_colour.h"
#include "host/recorded_run.h"
#include "host/web/deterministic_run.h"
#include "host/web/page_parameters.h"
#include "host/web/page_session.h"
#include "host/web/page_words.h"
#include "platform/scan_codes.h"
#include "program/veldrin.h"

extern "C" void veldrin_yield();

namespace {

// The data files as the build made them, embedded in the module; every run starts from a copy.
const std::filesystem::path kBuiltData = "/data";
// The folder of the page's real-time runs: what the set-up saves there stays for "run again".
const std::filesystem::path kSessionData = "/machine";
// A deterministic run's folder, fresh for each run.
const std::filesystem::path kDeterministicData = "/deterministic";
const std::filesystem::path kWork = "/work";
const std::filesystem::path kRecording = "/work/recording.wav";

std::string text;                // the last text returned
std::vector<uint8_t> presented;  // the last mixed picture, RGBA

// A text from the page.
std::string_view From(const char* bytes, int size) {
  return bytes ? std::string_view(bytes, static_cast<size_t>(std::max(size, 0)))
               : std::string_view();
}

const char* Text(std::string value) {
  text = std::move(value);
  return text.c_str();
}

// Copies the built data files (one folder, no subfolders) into folder, replacing what it held.
// Each file goes in one read and one write: std::filesystem::copy's small reads took three times
// as long on the in-memory file system, and the first copy is on the way to the page's ready.
void FreshCopy(const std::filesystem::path& folder) {
  std::filesystem::remove_all(folder);
  std::filesystem::create_directory(folder);
  for (const std::filesystem::directory_entry& entry :
       std::filesystem::directory_iterator(kBuiltData)) {
    std::vector<char> bytes(entry.file_size());
    std::FILE* in = std::fopen(entry.path().c_str(), "rb");
    const bool read = in && std::fread(bytes.data(), 1, bytes.size(), in) == bytes.size();
    if (in) std::fclose(in);
    if (!read) throw std::runtime_error(entry.path().string() + ": cannot be read");
    const std::filesystem::path to = folder / entry.path().filename();
    std::FILE* out = std::fopen(to.c_str(), "wb");
    const bool written = out && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if ((out && std::fclose(out) != 0) || !written)
      throw std::runtime_error(to.string() + ": cannot be written");
  }
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string joined;
  for (const std::string& line : lines) joined += (joined.empty() ? "" : "\n") + line;
  return joined;
}

// Records in the page's words, one a line.
template <class Record>
std::string Words(const std::vector<Record>& records) {
  std::vector<std::string> lines;
  for (const Record& record : records) lines.push_back(web::PageWords(record));
  return Lines(lines);
}

std::optional<web::PageSession> session;
std::optional<host::LaunchOptions> deterministic_options;
web::DeterministicResult deterministic;

// The picture handed to the page, with its DAC as 8-bit components.
const pc::Frame* shown = nullptr;
std::array<uint8_t, 768> shown_palette{};

void Show(const pc::Frame& frame) {
  shown = &frame;
  shown_palette = host::DacPalette8(frame.dac);
}

web::SoundBlock taken_sound;

}  // namespace

extern "C" {

// The keys the program reads, by the names of their positions (KeyboardEvent.code), one space
// between them: the page passes only these on.
EMSCRIPTEN_KEEPALIVE const char* veldrin_program_keys() {
  std::string codes;
  for (pc::ScanKey key : program::Veldrin().keys) {
    codes += (codes.empty() ? "" : " ") + std::string(pc::CodeOf(key));
  }
  return Text(codes);
}

// The real-time session: a machine ready to run, its first text screen on show. sb and mem as
// the page's parameters sb= and mem= ("" for the defaults). Returns the errors, one a line: a
// bad value is left at its default; a machine that cannot start leaves no session.
EMSCRIPTEN_KEEPALIVE const char* veldrin_session_create(const char* sb, int sb_size,
                                                        const char* mem, int mem_size) {
  session.reset();
  std::vector<std::string> errors;
  const web::PageMachine machine =
      web::ReadPageMachine(From(sb, sb_size), From(mem, mem_size), errors);
  try {
    if (!std::filesystem::exists(kSessionData)) FreshCopy(kSessionData);
    const pc::MachineConfig config =
        host::MachineFor(program::Veldrin(), kSessionData, machine.card, machine.memory_kb);
    session.emplace(program::Veldrin(), config, [] { veldrin_yield(); });
    Show(session->screen());
  } catch (const std::exception& e) {
    session.reset();
    errors.push_back(std::string("the machine cannot start: ") + e.what());
  }
  return Text(Lines(errors));
}

// 1 when there is a session to run (a value in error leaves one; a machine that cannot start
// does not).
EMSCRIPTEN_KEEPALIVE int veldrin_session_ready() {
  return session ? 1 : 0;
}

// Runs the session's program until it ends or is stopped; returns its exit status, -1 without
// a session. The page calls it asynchronously: it yields at every slice.
EMSCRIPTEN_KEEPALIVE int veldrin_session_run() {
  if (!session) return -1;
  const int status = session->Run();
  Show(session->screen());
  return status;
}

// The page's clock, in milliseconds (the audio clock, else the display's; still while hidden).
EMSCRIPTEN_KEEPALIVE void veldrin_session_clock(double ms) {
  if (session) session->SetClock(static_cast<int64_t>(ms * 1e6));
}

// Makes the running session end at its next safe point, within a long DOS transfer too (the page
// resumes it to let it).
EMSCRIPTEN_KEEPALIVE void veldrin_session_stop() {
  if (session) session->Stop(host::kStoppedStatus);
}

// A key at the position code (KeyboardEvent.code): action 0 press, 1 repeat, 2 release.
// Returns 1 when the keyboard has the key.
EMSCRIPTEN_KEEPALIVE int veldrin_session_key(const char* code, int code_size, int action) {
  if (!session || action < 0 || action > 2) return 0;
  return session->Key(From(code, code_size), static_cast<pc::KeyAction>(action)) ? 1 : 0;
}

// The session's replay: its keys as the key script that a deterministic run replays.
EMSCRIPTEN_KEEPALIVE const char* veldrin_session_replay() {
  return Text(session ? session->Replay() : "");
}

EMSCRIPTEN_KEEPALIVE double veldrin_session_frames() {
  return session ? static_cast<double>(session->frames()) : 0;
}

// The explanations of what the session's machine saw go wrong, in the page's words, one a
// line; veldrin_session_explained counts the times they were made, so that the page asks for
// the words only when they changed.
EMSCRIPTEN_KEEPALIVE double veldrin_session_explained() {
  return session ? static_cast<double>(session->explanations_made()) : 0;
}
EMSCRIPTEN_KEEPALIVE const char* veldrin_session_explanations() {
  return Text(session ? Words(session->explanations()) : "");
}

// The screen on show: the session's (or, after a deterministic run, its last capture's).
EMSCRIPTEN_KEEPALIVE void veldrin_screen_refresh() {
  if (session) Show(session->screen());
}
EMSCRIPTEN_KEEPALIVE double veldrin_screen_frame() {
  return shown ? shown->number : 0;
}
EMSCRIPTEN_KEEPALIVE int veldrin_screen_mode() {
  return shown ? shown->mode : 0;
}
EMSCRIPTEN_KEEPALIVE int veldrin_screen_width() {
  return shown ? shown->width : 0;
}
EMSCRIPTEN_KEEPALIVE int veldrin_screen_height() {
  return shown ? shown->height : 0;
}
EMSCRIPTEN_KEEPALIVE const uint8_t* veldrin_screen_pixels() {
  return shown ? shown->pixels.data() : nullptr;
}
EMSCRIPTEN_KEEPALIVE const uint8_t* veldrin_screen_palette() {
  return shown_palette.data();
}

// The picture to draw for the session's latest retrace, when it mixes retraces as the eye took
// them in (host/presenter.h): its RGBA bytes at veldrin_presented_pixels(), the screen's size;
// returns their number, 0 when the picture is the screen itself (veldrin_screen_*).
EMSCRIPTEN_KEEPALIVE int veldrin_present() {
  if (!session) return 0;
  const host::ShownPicture& picture = session->Present();
  if (!session->presenter().blended()) return 0;
  presented.resize(picture.argb.size() * 4);
  for (size_t i = 0; i < picture.argb.size(); ++i) {
    const uint32_t argb = picture.argb[i];
    presented[i * 4] = static_cast<uint8_t>(argb >> 16);
    presented[i * 4 + 1] = static_cast<uint8_t>(argb >> 8);
    presented[i * 4 + 2] = static_cast<uint8_t>(argb);
    presented[i * 4 + 3] = 0xFF;
  }
  return static_cast<int>(presented.size());
}
EMSCRIPTEN_KEEPALIVE const uint8_t* veldrin_presented_pixels() {
  return presented.data();
}
// Raw frames (1): the latest retrace as it is, never mixed.
EMSCRIPTEN_KEEPALIVE void veldrin_set_raw_frames(int raw) {
  if (session) session->presenter().SetRaw(raw != 0);
}

// Sound: the oldest of the card's bytes since the last take that have one rate, at
// veldrin_sound_data(), played at veldrin_sound_rate() Hz; returns their number (0: none
// wait). The page takes until it gets 0.
EMSCRIPTEN_KEEPALIVE int veldrin_sound_take() {
  taken_sound = session ? session->TakeSound() : web::SoundBlock{};
  return static_cast<int>(taken_sound.bytes.size());
}
EMSCRIPTEN_KEEPALIVE const uint8_t* veldrin_sound_data() {
  return taken_sound.bytes.data();
}
EMSCRIPTEN_KEEPALIVE double veldrin_sound_rate() {
  return taken_sound.rate_hz;
}
EMSCRIPTEN_KEEPALIVE double veldrin_sound_dropped() {
  return session ? static_cast<double>(session->sound_dropped()) : 0;
}

// Recording the card: from now on, until veldrin_record_stop, into the WAV file at
// veldrin_record_file(). Both return the error ("" for none).
EMSCRIPTEN_KEEPALIVE const char* veldrin_record_start() {
  if (!session) return Text("no machine");
  std::error_code ec;
  std::filesystem::create_directories(kWork, ec);
  std::string error;
  return Text(session->StartRecording(kRecording, error) ? "" : error);
}
EMSCRIPTEN_KEEPALIVE int veldrin_recording() {
  return session && session->recording() ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE const char* veldrin_record_stop() {
  if (!session) return Text("no machine");
  std::string error;
  return Text(session->StopRecording(error) ? "" : error);
}
EMSCRIPTEN_KEEPALIVE const char* veldrin_record_file() {
  return Text(kRecording.string());
}

// A deterministic run's options, as the launcher's --keys, --max-frames, --screenshot frames
// (F1,F2,...), --sb and --mem; "" leaves one out, frames not given goes to the page's limit.
// Returns the errors, one a line, each naming its parameter: a value in error is left out and
// the rest kept, unless the run would have no bounds (veldrin_deterministic_refused).
EMSCRIPTEN_KEEPALIVE const char* veldrin_deterministic_options(
    const char* keys, int keys_size, const char* frames, int frames_size, const char* captures,
    int captures_size, const char* sb, int sb_size, const char* mem, int mem_size) {
  std::vector<std::string> errors;
  web::DeterministicParameters parameters{From(keys, keys_size), std::nullopt,
                                          From(captures, captures_size), From(sb, sb_size),
                                          From(mem, mem_size)};
  if (frames) parameters.frames = From(frames, frames_size);
  deterministic_options = web::ReadDeterministicRun(parameters, errors);
  return Text(Lines(errors));
}

// 1 when the last options given make no run (one without bounds).
EMSCRIPTEN_KEEPALIVE int veldrin_deterministic_refused() {
  return deterministic_options ? 0 : 1;
}

// Runs the deterministic run on a fresh copy of the data files; returns its exit status. The
// page calls it asynchronously; it yields every few tens of milliseconds.
EMSCRIPTEN_KEEPALIVE int veldrin_deterministic_run() {
  session.reset();
  shown = nullptr;
  deterministic = {};
  if (!deterministic_options) return host::kCannotRunStatus;
  try {
    FreshCopy(kDeterministicData);
  } catch (const std::exception& e) {
    deterministic.status = host::kCannotRunStatus;
    deterministic.diagnostics.push_back(
        host::CannotStart{std::string("the data files cannot be copied: ") + e.what()});
    return deterministic.status;
  }
  deterministic = web::RunDeterministic(program::Veldrin(), kDeterministicData,
                                        *deterministic_options, [] { veldrin_yield(); });
  if (!deterministic.captures.empty()) Show(deterministic.captures.back());
  return deterministic.status;
}

// What the last deterministic run reported, in the page's words, one a line.
EMSCRIPTEN_KEEPALIVE const char* veldrin_deterministic_errors() {
  return Text(Words(deterministic.diagnostics));
}
EMSCRIPTEN_KEEPALIVE int veldrin_capture_count() {
  return static_cast<int>(deterministic.captures.size());
}
// Puts capture i on show (veldrin_screen_*); 0 when there is no such capture.
EMSCRIPTEN_KEEPALIVE int veldrin_capture_show(int i) {
  if (i < 0 || static_cast<size_t>(i) >= deterministic.captures.size()) return 0;
  Show(deterministic.captures[i]);
  return 1;
}
EMSCRIPTEN_KEEPALIVE int veldrin_deterministic_sound_size() {
  return static_cast<int>(deterministic.sound.size());
}
EMSCRIPTEN_KEEPALIVE const uint8_t* veldrin_deterministic_sound() {
  return deterministic.sound.data();
}
EMSCRIPTEN_KEEPALIVE int veldrin_deterministic_sound_rate() {
  return static_cast<int>(deterministic.sound_rate_hz);
}
EMSCRIPTEN_KEEPALIVE int veldrin_deterministic_console_size() {
  return static_cast<int>(deterministic.console.size());
}
EMSCRIPTEN_KEEPALIVE const uint8_t* veldrin_deterministic_console() {
  return deterministic.console.data();
}

}  // extern "C"
