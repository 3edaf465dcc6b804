// Keeps quick key taps visible to a program that looks at the keyboard once a frame.
//
// The intro's menu reads only the last byte the keyboard sent, once per retrace, and acts on a
// make code after it has seen a break code. A tap whose press and release arrive within the
// same retrace or the next (a remote desktop, a tool that sends both at once) would show it
// only the break. Between a front end's key events and the keyboard controller, KeyTaps holds
// such a release back until its press has stood for two retraces, and a press that follows a
// release too soon until that release has stood for two, so each byte is seen. A byte sent
// between retraces stands from the next retrace start: it may have come just after the
// program's look in this one. Events keep
// their order; a typematic repeat that arrives while events wait is dropped, as it would only
// add delay, and one that arrives sooner than a keyboard repeats is taken as the release and
// the new press it stands for. Keys held and released at a person's pace pass at
// once.
//
// Send is called from the front end's thread, OnRetrace from the machine's; the sink is called
// from either, one key event's bytes at a time, in order.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <vector>

namespace host {

class KeyTaps {
 public:
  // Retraces a press, and a release before the next press, stand at least.
  static constexpr uint64_t kHoldRetraces = 2;
  // A PC keyboard's first typematic repeat comes 250 ms after the press at the soonest (about
  // 17 retraces): a repeat sooner than that is a release and a press that the desktop merged.
  static constexpr uint64_t kFirstRepeatRetraces = 17;
  // Events that may wait; past this the whole backlog is sent at once, so a flood of taps
  // cannot grow memory or delay keys without end.
  static constexpr size_t kMaxWaiting = 32;

  using Sink = std::function<void(std::span<const uint8_t>)>;
  explicit KeyTaps(Sink sink) : sink_(std::move(sink)) {}

  // The keyboard bytes of one or more key events (scan code set 1).
  void Send(std::span<const uint8_t> bytes);
  // At the start of each retrace: sends what has become due.
  void OnRetrace(uint64_t frame);

 private:
  enum class Kind { kPress, kRepeat, kRelease, kOther };
  struct Event {
    std::vector<uint8_t> bytes;
    uint16_t key = 0;  // the make code, with 100h for the grey keys
    Kind kind = Kind::kOther;
  };

  // Splits bytes into key events, classifying each against the keys held so far.
  std::vector<Event> Split(std::span<const uint8_t> bytes);
  // The key's press is waiting, or was sent less than kFirstRepeatRetraces ago.
  bool PressIsFresh(uint16_t key) const;
  bool Due(const Event& event) const;
  // Sends event. Its byte stands from the first retrace start the program's frame check can
  // follow: this one when sent at a retrace's start, else the next, since a byte sent between
  // retraces may come just after the program looked.
  void Emit(const Event& event, bool at_retrace_start);
  void EmitDue();

  Sink sink_;
  std::mutex mutex_;
  uint64_t frame_ = 0;                 // the latest retrace
  std::set<uint16_t> held_;            // keys down, as the events arrived
  std::map<uint16_t, uint64_t> sent_;  // keys whose press was sent, and the retrace it stands from
  std::optional<uint64_t> released_at_;  // the retrace the last release stands from
  std::deque<Event> waiting_;
};

}  // namespace host
