// A bare machine with a data directory of its own, and helpers that call DOS as a program
// would: through int 21h, with strings and buffers in machine memory.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/pc.h"

// Each test gets its own directory and machine. The members are built in declared order: dir_
// first, since the machine's configuration takes it, and scope_ last, since it is built from
// machine_; reordering them breaks the constructor.
class DosTest : public ::testing::Test {
 protected:
  // Strings go below the arena (DOS's own paragraphs); buffers high in conventional memory.
  static constexpr pc::Far kStrings{0x0000, 0x0600};
  // A transfer of FFFFh bytes at 9000:0000 still ends below A000:0000.
  static constexpr pc::Far kBuffer{0x0000, 0x9000};

  explicit DosTest(pc::MachineConfig config = {})
      : dir_(MakeDir()), machine_(WithDir(std::move(config), dir_)), scope_(machine_) {}
  // Removes the parent as well, which MakeDir made for this test alone.
  ~DosTest() override { std::filesystem::remove_all(dir_.parent_path()); }

  pc::Machine& machine() { return machine_; }
  pc::Dos& dos() { return machine_.dos(); }
  pc::Memory& memory() { return machine_.memory(); }
  const std::filesystem::path& dir() const { return dir_; }

  // regs is a copy, so the caller's registers stay as they were and the result, carry included, is
  // what comes back.
  pc::Regs Int21(pc::Regs regs) {
    machine_.Interrupt(0x21, regs);
    return regs;
  }
  pc::Regs Int21(uint16_t ax, pc::Regs regs = {}) {
    regs.ax = ax;
    return Int21(regs);
  }

  // A zero-terminated string in machine memory, each at its own place.
  pc::Far Text(const std::string& text) {
    const pc::Far at{next_string_, kStrings.segment};
    for (size_t i = 0; i < text.size(); ++i)
      memory().Write8(at + static_cast<uint16_t>(i), text[i]);
    memory().Write8(at + static_cast<uint16_t>(text.size()), 0);
    // The offset moves past the zero, so earlier strings stay intact: after "*.A" at 0 the next
    // string starts at 4.
    next_string_ = static_cast<uint16_t>(next_string_ + text.size() + 1);
    return at;
  }
  static pc::Regs At(pc::Far at, pc::Regs regs = {}) {
    regs.ds = at.segment;
    regs.dx = at.offset;
    return regs;
  }

  pc::Regs Open(const std::string& name, uint8_t access) {
    return Int21(static_cast<uint16_t>(0x3D00 | access), At(Text(name)));
  }
  pc::Regs Create(const std::string& name, uint16_t attributes = 0) {
    pc::Regs regs = At(Text(name));
    regs.cx = attributes;
    return Int21(0x3C00, regs);
  }
  // ah is 3Fh to read or 40h to write; the shift leaves AL zero.
  pc::Regs Transfer(uint8_t ah, uint16_t handle, uint16_t count, pc::Far buffer = kBuffer) {
    pc::Regs regs = At(buffer);
    regs.bx = handle;
    regs.cx = count;
    return Int21(static_cast<uint16_t>(ah << 8), regs);
  }
  pc::Regs Seek(uint16_t handle, uint8_t origin, int32_t offset) {
    pc::Regs regs;
    regs.bx = handle;
    // DOS takes the offset as 32 bits in CX:DX, so -2 is passed as CX=FFFFh and DX=FFFEh.
    regs.cx = static_cast<uint16_t>(static_cast<uint32_t>(offset) >> 16);
    regs.dx = static_cast<uint16_t>(offset);
    return Int21(static_cast<uint16_t>(0x4200 | origin), regs);
  }
  pc::Regs Close(uint16_t handle) {
    pc::Regs regs;
    regs.bx = handle;
    return Int21(0x3E00, regs);
  }

  void WriteHostFile(const std::filesystem::path& name, const std::string& bytes) {
    std::filesystem::create_directories((dir_ / name).parent_path());
    // The stream is a temporary: it closes at the end of this statement, so the bytes are in the
    // file before DOS looks.
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  // A missing file gives an empty string, just as an empty file does.
  std::string ReadHostFile(const std::filesystem::path& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string BufferText(uint16_t count, pc::Far at = kBuffer) {
    return std::string(reinterpret_cast<const char*>(memory().Span(at, count)), count);
  }
  void PutBuffer(const std::string& bytes, pc::Far at = kBuffer) {
    std::copy(bytes.begin(), bytes.end(), memory().Span(at, static_cast<uint32_t>(bytes.size())));
  }

 private:
  static std::filesystem::path MakeDir() {
    static std::atomic<int> counter{0};
    // The process id keeps parallel test processes apart, and the counter the fixtures within one
    // process; remove_all then clears what an earlier process with the same id may have left.
    auto dir = std::filesystem::temp_directory_path() /
               ("veldrin-dos-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "data");
    return dir / "data";  // its parent is the host outside the data directory
  }
  static pc::MachineConfig WithDir(pc::MachineConfig config, const std::filesystem::path& dir) {
    config.data_dir = dir;
    return config;
  }

  std::filesystem::path dir_;
  pc::Machine machine_;
  pc::ScopedMachine scope_;
  uint16_t next_string_ = 0;
};
