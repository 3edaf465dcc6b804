// The Sound Blaster output: DSP commands, DMA transfers of 256-byte blocks, the card's IRQ.
#pragma once

#include <cstdint>

#include "platform/far.h"

inline constexpr uint16_t kNominalRate = 44000;
// The card's I/O base: 200h plus the configured port byte.
uint16_t CardBasePort();

void ResetDsp();
void SpeakerOn();
void SpeakerOff();
// Waits for the DSP to take a byte; when it stays busy, prints the card message and ends the
// program with status 24h.
void DspWrite(uint8_t value);
// One single-cycle transfer of length bytes (at least 1) from address at rate Hz.
void ProgramBlock(uint16_t rate, uint16_t length, pc::Far address);
void HookCardIrq();
void UnhookCardIrq();
// The card's end-of-transfer interrupt: starts the block just mixed and hands the other to
// MixStep.
uint32_t CardIrqHandler(uint32_t);
void StartPlayback();
void StopPlayback();
// The BIOS wait (int 15h, AH=86h).
void WaitMicroseconds(uint32_t count);
