/*
 * Checks the timing filter between a front end's key bytes and the emulated keyboard, which holds
 * events back so that a program looking once per retrace sees each press and release. Each case is
 * a list of steps, retrace starts and byte sends, which Play runs through a new KeyTaps while
 * recording what comes out and at which frame. The table covers the holding rules one at a time,
 * and the last test floods the filter to check its limited backlog.
 */
#include "host/key_taps.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace {

using host::KeyTaps;
using Bytes = std::vector<uint8_t>;

// What the keyboard got: the bytes of one event and the retrace that was latest then.
struct Sent {
  // Stays 0 for bytes that pass before the first retrace.
  uint64_t frame;
  Bytes bytes;
  friend bool operator==(const Sent&, const Sent&) = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print a Sent when a comparison
// fails.
void PrintTo(const Sent& s, std::ostream* os) {
  *os << "{" << s.frame << ":";
  // The cast to int makes the stream print a number; a uint8_t would come out as a character.
  for (uint8_t b : s.bytes) *os << " " << std::hex << int{b} << std::dec;
  *os << "}";
}

// A step of a run: a retrace starts, or the front end sends bytes.
struct Retrace {
  uint64_t frame;
};
using Step = std::variant<Retrace, Bytes>;

// Runs the steps in order and returns one entry per call of the sink, so a send that holds two
// events shows up as two entries if the filter splits it.
std::vector<Sent> Play(const std::vector<Step>& steps) {
  std::vector<Sent> sent;
  uint64_t frame = 0;
  KeyTaps taps([&](std::span<const uint8_t> bytes) {
    // The span is copied into a vector because the record has to outlive this call.
    sent.push_back({frame, Bytes(bytes.begin(), bytes.end())});
  });
  for (const Step& step : steps) {
    if (const auto* r = std::get_if<Retrace>(&step)) {
      // Set before OnRetrace, since events held back are sent from inside that call and must be
      // stamped with the new frame.
      frame = r->frame;
      taps.OnRetrace(r->frame);
    } else {
      taps.Send(std::get<Bytes>(step));
    }
  }
  return sent;
}

// A release is the press code with bit 7 set: 50 becomes D0 and 1C becomes 9C. The E0 prefix is
// part of the key's identity.
const Bytes kDown{0xE0, 0x50}, kDownUp{0xE0, 0xD0}, kEnter{0x1C}, kEnterUp{0x9C};

TEST(KeyTapsTest, PressAndReleaseTimings) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<Sent> sent;
  };
  // Two retraces must start while an event stands before the opposite one for that key may pass. A
  // press sent after retrace 10 began is seen by 11 and 12, so its release goes at 13. An event
  // let go at a retrace start is already seen by that one, so the next follows two later: 100,
  // 103, 105, 107, 109, 111.
  const Case cases[] = {
      {"a tap within one retrace is held for two",
       {Retrace{10}, kEnter, kEnterUp, Retrace{11}, Retrace{12}, Retrace{13}},
       {{10, kEnter}, {13, kEnterUp}}},
      {"a release in the next retrace waits for the second",
       {Retrace{10}, kDown, Retrace{11}, kDownUp, Retrace{12}, Retrace{13}},
       {{10, kDown}, {13, kDownUp}}},
      {"press and release in one call, as a tool sends them",
       {Retrace{5}, Bytes{0xE0, 0x50, 0xE0, 0xD0}, Retrace{6}, Retrace{7}, Retrace{8}},
       {{5, kDown}, {8, kDownUp}}},
      // A press sent between retraces may come just after the program looked: it stands from
      // the next retrace start, and its release passes once two retraces have seen it.
      {"a press sent between retraces stands from the next",
       {Retrace{10}, kEnter, Retrace{11}, Retrace{12}, kEnterUp, Retrace{13}},
       {{10, kEnter}, {13, kEnterUp}}},
      {"a press that stood two retraces is released at once",
       {Retrace{10}, kEnter, Retrace{11}, Retrace{12}, Retrace{13}, kEnterUp},
       {{10, kEnter}, {13, kEnterUp}}},
      {"keys at a person's pace are untouched",
       {Retrace{1}, kDown, Retrace{8}, kDownUp, Retrace{20}, kEnter, Retrace{30}, kEnterUp},
       {{1, kDown}, {8, kDownUp}, {20, kEnter}, {30, kEnterUp}}},
      {"three taps in one retrace become three, each two retraces apart",
       {Retrace{100}, kDown, kDownUp, kDown, kDownUp, kDown, kDownUp, Retrace{101}, Retrace{102},
        Retrace{103}, Retrace{104}, Retrace{105}, Retrace{106}, Retrace{107}, Retrace{108},
        Retrace{109}, Retrace{110}, Retrace{111}},
       {{100, kDown}, {103, kDownUp}, {105, kDown}, {107, kDownUp}, {109, kDown}, {111, kDownUp}}},
      {"a press right after a release waits for the release to stand",
       {Retrace{10}, kDown, Retrace{12}, kDownUp, kEnter, Retrace{13}, Retrace{14}, Retrace{15}},
       {{10, kDown}, {13, kDownUp}, {15, kEnter}}},
      {"two keys pressed together both pass at once (a modifier and its key)",
       {Retrace{3}, Bytes{0x1D, 0x2E}, Retrace{9}, Bytes{0xAE}, Bytes{0x9D}},
       {{3, {0x1D}}, {3, {0x2E}}, {9, {0xAE}}, {9, {0x9D}}}},
      {"a grey key is not the keypad's key of the same code",
       {Retrace{3}, Bytes{0x50}, Retrace{9}, kDown, kDownUp, Bytes{0xD0}, Retrace{10}, Retrace{11},
        Retrace{12}},
       {{3, {0x50}}, {9, kDown}, {12, kDownUp}, {12, {0xD0}}}},
      {"repeats pass while nothing waits, and are dropped behind a held release",
       {Retrace{1}, kEnter, Retrace{30}, kEnter, kDown, kDownUp, kEnter, Retrace{31}, Retrace{32},
        Retrace{33}, kEnter},
       {{1, kEnter}, {30, kEnter}, {30, kDown}, {33, kDownUp}, {33, kEnter}}},
      // X11 turns a release and a press at the same instant into a repeat.
      {"a repeat right after the press is a release and a press",
       {Retrace{1}, kDown, kDown, kDownUp, Retrace{2}, Retrace{3}, Retrace{4}, Retrace{5},
        Retrace{6}, Retrace{7}, Retrace{8}},
       {{1, kDown}, {4, kDownUp}, {6, kDown}, {8, kDownUp}}},
      {"so is one sooner than a keyboard repeats, a repeat after that is one",
       {Retrace{1}, kDown, Retrace{10}, kDown, Retrace{12}, Retrace{13}, Retrace{40}, kDown},
       {{1, kDown}, {10, kDownUp}, {13, kDown}, {40, kDown}}},
      {"a release without its press, and other bytes, pass",
       {Retrace{4}, kEnterUp, Bytes{0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, Bytes{0xE0}},
       {{4, kEnterUp}, {4, {0xE1, 0x1D, 0x45}}, {4, {0xE1, 0x9D, 0xC5}}, {4, {0xE0}}}},
      {"before the first retrace",
       {kEnter, kEnterUp, Retrace{1}, Retrace{2}, Retrace{3}},
       {{0, kEnter}, {3, kEnterUp}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Play(c.steps), c.sent);
  }
}

// A tool that sends hundreds of taps at once: nothing is lost or reordered, and the backlog
// never holds more than kMaxWaiting events, so most of the flood is sent at once.
TEST(KeyTapsTest, AFloodOfTapsArrivesWholeAndInOrderWithABoundedBacklog) {
  // Four times the limit in taps is eight times the limit in events, so the backlog is certain to
  // fill.
  constexpr size_t kTaps = 4 * KeyTaps::kMaxWaiting;
  std::vector<Step> steps{Retrace{1}};
  Bytes all;
  for (size_t i = 0; i < kTaps; ++i) {
    for (const Bytes& b : {kEnter, kEnterUp}) {
      steps.push_back(b);
      all.insert(all.end(), b.begin(), b.end());
    }
  }
  // Each waiting event needs about two retraces, so a full backlog drains in roughly 2 *
  // kMaxWaiting of them; this gives 4 * kMaxWaiting.
  for (uint64_t frame = 2; frame < 2 + 4 * KeyTaps::kMaxWaiting; ++frame)
    steps.push_back(Retrace{frame});
  const std::vector<Sent> sent = Play(steps);
  Bytes got;
  size_t at_once = 0;
  for (const Sent& s : sent) {
    got.insert(got.end(), s.bytes.begin(), s.bytes.end());
    // Frame 1 is the retrace during which the whole flood is sent, so these events did not wait
    // for a later one.
    at_once += s.frame == 1;
  }
  EXPECT_EQ(got, all);
  // There are 2 * kTaps events and at most kMaxWaiting may still be queued when frame 2 starts;
  // the rest must have gone out during frame 1.
  EXPECT_GE(at_once, 2 * kTaps - KeyTaps::kMaxWaiting);
}

}  // namespace
