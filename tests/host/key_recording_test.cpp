#include "host/key_recording.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/keyboard_controller.h"
#include "platform/pc.h"

namespace {

// A machine whose program waits out retraces, and a host that acts at their starts and ends.
class KeyRecordingTest : public testing::Test, public pc::MachineHost {
 protected:
  void OnRetrace(uint64_t frame) override {
    if (at_start) at_start(frame);
    recording_.OnRetrace();
  }
  void OnRetraceEnd(uint64_t frame) override {
    if (at_end) at_end(frame);
  }
  void RunRetraces(int count) {
    machine_.SetHost(this);
    machine_.Run([count] {
      for (int i = 0; i < count; ++i) {
        while (pc::In8(0x3DA) & 0x08) {
        }
        while (!(pc::In8(0x3DA) & 0x08)) {
        }
      }
    });
  }

  pc::Machine machine_{pc::MachineConfig{}};
  host::KeyRecording recording_{machine_};
  std::function<void(uint64_t)> at_start, at_end;
};

TEST_F(KeyRecordingTest, SentBytesWaitForTheNextRetraceAndEveryPushIsLoggedAtItsRetrace) {
  bool waited = false;
  at_end = [&](uint64_t frame) {
    if (frame != 2) return;
    recording_.Send({{0xE0, 0x48}});
    // Nothing reaches the keyboard between retraces.
    waited = machine_.keyboard().NextEventNs() == pc::kNever;
  };
  // A script's byte pushed at a retrace (as the recorder does) goes before those that waited.
  at_start = [&](uint64_t frame) {
    if (frame == 3) machine_.keyboard().Push(0x1C);
    if (frame == 5) recording_.Send({{0x9C, 0xE0, 0xC8}});
  };
  RunRetraces(8);
  EXPECT_TRUE(waited);
  EXPECT_EQ(recording_.Script("# h\n"), "# h\n3:Enter+\n3:Up+\n5:Enter-\n5:Up-\n");
  EXPECT_EQ(recording_.cut_at(), std::nullopt);
}

TEST_F(KeyRecordingTest, AScriptThatWouldPassTheLimitLeavesTheRestOut) {
  const std::vector<uint8_t> many(host::kMaxKeyScriptBytes / 7, 0x2A);
  at_end = [&](uint64_t frame) {
    if (frame == 2) recording_.Send(many);
  };
  at_start = [&](uint64_t frame) {
    if (frame == 4) recording_.Send({{0x1C}});
  };
  RunRetraces(6);
  EXPECT_EQ(recording_.cut_at(), 3u);
  const std::string header(8 << 10, '#');
  const std::string script = recording_.Script(header);
  EXPECT_LE(script.size(), host::kMaxKeyScriptBytes);
  EXPECT_GT(script.size(), host::kMaxKeyScriptBytes * 3 / 4);
  EXPECT_EQ(script.find("Enter"), std::string::npos);  // nothing after the cut
  EXPECT_FALSE(host::ParseKeyScript(script.substr(header.size())).empty());
}

}  // namespace
