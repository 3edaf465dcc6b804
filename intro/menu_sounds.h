// The notes the menus play on the effect channel.
#pragma once

#include <cstdint>

constexpr uint16_t kEffectChannel = 7;
constexpr uint16_t kChooseInstrument = 25;
constexpr uint16_t kChooseNote = 32;
constexpr uint16_t kValueInstrument = 23;
constexpr uint16_t kValueNote = 32;
constexpr uint16_t kBackInstrument = 22;
constexpr uint16_t kBackNote = 48;
constexpr uint16_t kExitInstrument = 22;
