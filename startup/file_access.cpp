#include "startup/file_access.h"

#include "platform/pc.h"
#include "startup/data_segment.h"

namespace {

constexpr uint8_t kDosService = 0x21;
constexpr uint8_t kCreate = 0x3C;
constexpr uint8_t kOpen = 0x3D;
constexpr uint8_t kClose = 0x3E;
constexpr uint8_t kRead = 0x3F;
constexpr uint8_t kWrite = 0x40;
constexpr uint8_t kSeek = 0x42;
constexpr uint8_t kCreateMode = 3;
constexpr uint8_t kFromStart = 0;
constexpr uint8_t kFromCurrent = 1;
constexpr uint8_t kFromEnd = 2;

// Runs a DOS file service; on failure keeps DOS's error code in fileError.
bool FileService(pc::Regs& regs) {
  pc::Int(kDosService, regs);
  if (regs.carry) Data().startup.fileError = regs.ax;
  return !regs.carry;
}

pc::Regs Transfer(uint8_t service, uint16_t handle, uint16_t count, pc::Far buffer) {
  pc::Regs regs;
  regs.set_ah(service);
  regs.bx = handle;
  regs.cx = count;
  regs.ds = buffer.segment;
  regs.dx = buffer.offset;
  return regs;
}

pc::Far Scratch() {
  return DataFar(Data().startup.ioScratch);
}

int32_t FileWrite(uint16_t handle, uint16_t count, pc::Far data) {
  pc::Regs regs = Transfer(kWrite, handle, count, data);
  return FileService(regs) ? int32_t{regs.ax} : -1;
}

}  // namespace

int16_t FileOpen(pc::Far path, uint8_t mode) {
  pc::Regs regs;
  if (mode == kCreateMode) {
    regs.set_ah(kCreate);
    regs.cx = 0;  // attributes: a plain file
  } else {
    regs.ax = static_cast<uint16_t>(kOpen << 8 | mode);
  }
  regs.ds = path.segment;
  regs.dx = path.offset;
  return FileService(regs) ? static_cast<int16_t>(regs.ax) : int16_t{-1};
}

int16_t FileClose(uint16_t handle) {
  pc::Regs regs;
  regs.set_ah(kClose);
  regs.bx = handle;
  return FileService(regs) ? 0 : -1;
}

int32_t FileRead(uint16_t handle, uint16_t count, pc::Far buffer) {
  pc::Regs regs = Transfer(kRead, handle, count, buffer);
  return FileService(regs) ? int32_t{regs.ax} : -1;
}

int32_t FileSeek(uint16_t handle, int32_t offset, uint8_t origin) {
  pc::Regs regs;
  regs.ax = static_cast<uint16_t>(kSeek << 8 | origin);
  regs.bx = handle;
  const auto distance = static_cast<uint32_t>(offset);
  regs.cx = static_cast<uint16_t>(distance >> 16);
  regs.dx = static_cast<uint16_t>(distance);
  if (!FileService(regs)) return -1;
  return static_cast<int32_t>(uint32_t{regs.dx} << 16 | regs.ax);
}

int32_t FileSize(uint16_t handle) {
  // Seeks by 0 from the current position or the end fail only for a bad handle; stopping at
  // the first failure keeps a bad handle from being sought to position -1.
  const int32_t position = FileSeek(handle, 0, kFromCurrent);
  if (position < 0) return -1;
  const int32_t length = FileSeek(handle, 0, kFromEnd);
  if (length < 0) return -1;
  if (FileSeek(handle, position, kFromStart) < 0) return -1;
  return length;
}

uint8_t FileReadByte(uint16_t handle) {
  // Whatever DOS read: without a byte read the scratch keeps the last transfer's.
  pc::Regs regs = Transfer(kRead, handle, 1, Scratch());
  pc::Int(kDosService, regs);
  return Data().startup.ioScratch[0];
}

int16_t FileWriteByte(uint16_t handle, uint8_t value) {
  Data().startup.ioScratch[0] = value;
  // A short write (disk full) is not an error.
  return FileWrite(handle, 1, Scratch()) < 0 ? -1 : 0;
}
