#include "player/player_dos.h"

#include "platform/pc.h"

namespace {

constexpr uint8_t kOpenForReading = 0;
constexpr uint8_t kFromStart = 0;

pc::Regs Call(pc::Regs regs) {
  pc::Int(0x21, regs);
  return regs;
}

}  // namespace

bool PlayerOpen(pc::Far name, uint16_t& handle) {
  const pc::Regs r = Call({.ax = 0x3D00 | kOpenForReading, .dx = name.offset, .ds = name.segment});
  // On failure AX holds a DOS error code, so handle means something only when the result is true.
  handle = r.ax;
  return !r.carry;
}

bool PlayerRead(uint16_t handle, uint16_t count, pc::Far buffer, uint16_t& got) {
  const pc::Regs r =
      Call({.ax = 0x3F00, .bx = handle, .cx = count, .dx = buffer.offset, .ds = buffer.segment});
  // With carry set AX is an error code, not a byte count.
  got = r.carry ? 0 : r.ax;
  return !r.carry;
}

void PlayerSeek(uint16_t handle, uint32_t position) {
  // DOS takes the position split over CX:DX, so 12345h goes in as 1 and 2345h.
  Call({.ax = 0x4200 | kFromStart,
        .bx = handle,
        .cx = static_cast<uint16_t>(position >> 16),
        .dx = static_cast<uint16_t>(position)});
}

bool PlayerClose(uint16_t handle) {
  return !Call({.ax = 0x3E00, .bx = handle}).carry;
}

pc::Far PlayerAlloc(uint16_t paragraphs) {
  const pc::Regs r = Call({.ax = 0x4800, .bx = paragraphs});
  return r.carry ? pc::Far{} : pc::Far{0, r.ax};
}

// DOS accepts only the segment PlayerAlloc returned, not one moved up inside the block.
void PlayerFree(pc::Far block) {
  Call({.ax = 0x4900, .es = block.segment});
}

uint8_t PlayerPrint(pc::Far text) {
  return Call({.ax = 0x0900, .dx = text.offset, .ds = text.segment}).al();
}

void PlayerExit(uint8_t status) {
  pc::Regs regs{.ax = static_cast<uint16_t>(0x4C00 | status)};
  pc::Int(0x21, regs);
  pc::Terminate(status);  // 4Ch does not return; this only tells the compiler so
}

pc::Far PlayerGetVector(uint8_t vector) {
  const pc::Regs r = Call({.ax = static_cast<uint16_t>(0x3500 | vector)});
  return pc::Far{r.bx, r.es};
}

void PlayerSetVector(uint8_t vector, pc::Far handler) {
  Call({.ax = static_cast<uint16_t>(0x2500 | vector), .dx = handler.offset, .ds = handler.segment});
}
