// DOS file services with arbitrary names: whatever the program names, nothing outside the data
// directory is created, opened, listed or entered, and the host never crashes.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "fuzz/fuzz_machine.h"
#include "platform/dos.h"
#include "platform/pc.h"

namespace {

namespace fs = std::filesystem;

// Input: records of one operation byte and a name of up to 80 bytes ended by 00h.
constexpr uint8_t kOperations[] = {0x3C, 0x3D, 0x3B, 0x4E, 0x4F, 0x3E};

// The data directory sits inside a sandbox beside one file of the host's; afterwards the
// sandbox must hold exactly the two, and the host file its old contents.
const fs::path& Sandbox() {
  static const fs::path dir =
      fs::temp_directory_path() / ("veldrin-fuzz-" + std::to_string(getpid()));
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fs::remove_all(Sandbox());
  fs::create_directories(Sandbox() / "data" / "SUB");
  std::ofstream(Sandbox() / "HOST.TXT") << "host";
  pc::MachineConfig config;
  config.data_dir = Sandbox() / "data";
  ProgramMachine program(config);
  pc::Machine& m = program.machine();
  const pc::Far name_at{0x0000, static_cast<uint16_t>(m.program().data + 0x100)};

  size_t at = 0;
  while (at < size) {
    const uint8_t op = kOperations[data[at++] % sizeof kOperations];
    size_t length = 0;
    while (at + length < size && length < 80 && data[at + length] != 0) ++length;
    uint8_t* name = m.memory().Span(name_at, 81);
    std::memcpy(name, data + at, length);
    name[length] = 0;
    at += length + 1;

    pc::Regs r;
    r.set_ah(op);
    r.ds = name_at.segment;
    r.dx = name_at.offset;
    r.cx = op == 0x4E ? 0x16 : 0;  // find: directories, hidden and system files too
    r.bx = 5;                      // close: the first program handle
    if (op == 0x3D) r.set_al(2);   // open for reading and writing
    m.Interrupt(0x21, r);
    if ((op == 0x3C || op == 0x3D) && !r.carry) {  // write through what was opened
      pc::Regs w;
      w.set_ah(0x40);
      w.bx = r.ax;
      w.cx = 4;
      w.ds = name_at.segment;
      w.dx = name_at.offset;
      m.Interrupt(0x21, w);
    }
  }
  m.dos().EndProgram();

  size_t entries = 0;
  for (const auto& entry : fs::directory_iterator(Sandbox())) {
    if (entry.path().filename() != "data" && entry.path().filename() != "HOST.TXT")
      __builtin_trap();
    ++entries;
  }
  std::string host;
  std::ifstream(Sandbox() / "HOST.TXT") >> host;
  if (entries != 2 || host != "host") __builtin_trap();
  return 0;
}
