// The configuration: the whole intro starts with any VELDRIN.CFG beside the built data files,
// reaches the menu with whatever sound settings it holds, and leaves by Esc. Nothing crashes,
// and a run that ends normally writes back exactly the four bytes it read, in place.
#include <algorithm>
#include <string>

#include "fuzz/fuzz_machine.h"
#include "intro/main_flow.h"
#include "platform/keyboard_controller.h"
#include "platform/pc.h"
#include "platform/scan_codes.h"
#include "startup/program_entry.h"

namespace {

constexpr uint64_t kEscFrame = 200;
constexpr uint64_t kMaxFrames = 600;
constexpr uint8_t kEsc = pc::key::kEsc.make;

// Esc on the menu; a run that has not ended by kMaxFrames is stopped.
class EscHost : public pc::MachineHost {
 public:
  explicit EscHost(pc::Machine& machine) : machine_(machine) {}
  void OnRetrace(uint64_t frame) override {
    if (frame == kEscFrame) machine_.keyboard().Push(kEsc);
    if (frame == kEscFrame + 3) machine_.keyboard().Push(pc::BreakCode(kEsc));
    if (frame >= kMaxFrames) throw pc::MachineStop{3};
  }

 private:
  pc::Machine& machine_;
};

// The file after a normal run: the four bytes read written over the first four, the rest
// left as it was. A short file repeats its last byte into the missing fields, an empty one
// gives zeros.
std::string Saved(const uint8_t* data, size_t size) {
  std::string saved(data, data + size);
  saved.resize(std::max<size_t>(size, 4), size == 0 ? 0 : static_cast<char>(data[size - 1]));
  return saved;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ProgramMachine program;
  pc::Machine& m = program.machine();
  CopyBuiltData(program);
  program.WriteFile("VELDRIN.CFG", Bytes(data, size));
  EscHost host(m);
  m.SetHost(&host);
  const int status = m.Run([] { ProgramEntry(IntroMain); });
  m.SetHost(nullptr);
  if (m.fault()) __builtin_trap();
  if (status != 0) return 0;  // stopped, or the card's fatal failure: nothing is saved

  if (program.ReadFile("VELDRIN.CFG") != Saved(data, size)) __builtin_trap();
  return 0;
}
