// The file layer over the DOS file services. Failures return -1 and leave DOS's error code in
// Data().startup.fileError; the byte transfers move their byte through Data().startup.ioScratch.
#pragma once

#include <cstdint>

#include "platform/far.h"

// Open modes: 0 read, 1 write, 2 read-write open an existing file (the mode is DOS's access
// byte); 3 creates the file or cuts it to length 0. Seek origins: 0 start, 1 current, 2 end.
int16_t FileOpen(pc::Far path, uint8_t mode);
int16_t FileClose(uint16_t handle);
int32_t FileRead(uint16_t handle, uint16_t count, pc::Far buffer);
int32_t FileSeek(uint16_t handle, int32_t offset, uint8_t origin);
// The file's length; the position is left where it was.
int32_t FileSize(uint16_t handle);

// Reads a byte through ioScratch. Nothing is reported: past the end of the file, or on an
// error, the byte is the last transfer's.
uint8_t FileReadByte(uint16_t handle);

// Writes a byte through ioScratch: 0, or -1 when DOS reports an error.
int16_t FileWriteByte(uint16_t handle, uint8_t value);
