// The exit statuses the host gives a run, beside the program's own (which program::Description
// lists) and those of the stop signals (128 + the signal, host/stop_signals.h).
#pragma once

namespace host {

// The machine cannot start, or an output cannot be written (a window that cannot open, a video
// that cannot be recorded).
inline constexpr int kCannotRunStatus = 1;
// An option or a page parameter that does not read.
inline constexpr int kBadOptionStatus = 2;
// The host stopped the machine before the program ended: --max-frames, or the page's stop.
inline constexpr int kStoppedStatus = 3;
// The user switched the machine off: the window closed, or Ctrl+F9.
inline constexpr int kSwitchedOffStatus = 0;

}  // namespace host
