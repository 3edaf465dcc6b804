// The module player's static data area, part of the program's data segment.
#pragma once

#include <cstdint>

#include "platform/far.h"

#pragma pack(push, 1)

inline constexpr int kNoteCount = 108;
inline constexpr int kOrderListBytes = 128;
inline constexpr int kChannelSlots = 8;

// One instrument as the loader leaves it at the start of SampleMemory: one paragraph.
struct InstrumentRecord {
  uint16_t length;
  uint16_t loopBegin;
  uint16_t loopEnd;  // 0 = the sample does not loop
  uint8_t defaultVolume;
  uint8_t loopFlag;
  uint16_t tuning;        // C2SPD / 8363, its bytes swapped
  uint16_t startSegment;  // the first sample byte: segment, then offset
  uint16_t startOffset;
  uint16_t reserved;
};
static_assert(sizeof(InstrumentRecord) == 16);

// One mixer channel.
struct ChannelSlot {
  uint8_t instrument = 0;  // 0 = silent
  uint8_t volume = 0;      // 0-64; FFh = take the instrument's default at the next step
  uint16_t position = 0;   // whole sample bytes from the sample start
  uint8_t fraction = 0;    // 1/256 of a sample byte
  uint16_t step = 0;       // low byte whole bytes, high byte 1/256, per output byte
  uint8_t baseNote = 0;
  uint8_t arpPhase = 0;
  uint8_t command = 0;
  uint8_t info = 0;  // the last nonzero info a row gave
  uint8_t output = 0;
};
static_assert(sizeof(ChannelSlot) == 12);

// The player's texts, code page 437, each ending in the DOS terminator.
struct PlayerMessages {
  char noMemory[40] = "Erreur fatale: m\x82moire insuffisante...$";
  char noCard[72] =
      "Erreur fatale sur DSP:carte absente ou adresse E/S de base erronn\x82"
      "e...$";
  char fileNotFound[50] = "Erreur fatale sur disque: fichier introuvable...$";
  char unknownFileFormat[56] = "Erreur fatale sur disque: format de fichier inconnu...$";
  char unknownMusicFormat[56] = "Erreur fatale sur disque: format de musique inconnu...$";
  char tooManyPatterns[46] = "Manque de m\x82moire: PATTERNS trop nombreux...$";
  char tooManySamples[65] =
      "Manque de m\x82moire: \x82"
      "chantillons trop nombreux ou trop grands...$";
  char moduleRead[43] = "Scream Tracker Module Succesfully read...$";
  char unknownDiskError[28] = "Erreur de disque inconnue!$";
  char dot[3] = ".$";
  char startingModule[21] = "D\x82marrage du module$";
};

struct PlayerData {
  // The card settings, which the configuration file replaces at start.
  uint8_t portByte = 0x20;
  uint8_t irqLine = 5;
  uint8_t dmaChannel = 1;

  // Memory and note table.
  pc::Far PatternMemory{};
  pc::Far SampleMemory{};
  char noteTableName[12] = "NOTTABLE.SB";
  uint16_t NoteTable[kNoteCount] = {};

  // Song header.
  uint8_t orderCount = 0;
  uint8_t instrumentCount = 0;
  uint8_t patternCount = 0;
  uint8_t speed = 0;
  uint8_t tempo = 0;
  uint8_t channelSettings[32] = {};
  uint8_t channelCount = 0;
  uint8_t orderList[kOrderListBytes] = {};
  // Where the loader reads the song header and each instrument header.
  uint8_t loadBuffer[0x60] = {};

  // Card state.
  uint8_t dmaPageRegisters[4] = {0x87, 0x83, 0x81, 0x82};
  pc::Far savedCardVector{};
  uint8_t savedPicMask = 0;
  uint8_t cardMaskBit = 0;
  uint8_t cardIrqHooked = 0;
  uint8_t blockState = 0;
  pc::Far DmaBuffer{};  // null while not playing
  pc::Far dmaBlock{};   // the DOS block DmaBuffer lies in

  // Hand-over between the card's handler and MixStep.
  uint8_t blockReady = 0;
  uint16_t writeIndex = 0;

  // Sequencer.
  uint16_t samplesPerRow = 0;
  uint16_t samplesPerTick = 0;
  uint16_t tickCountdown = 0;
  uint16_t rowSampleCount = 0;
  uint8_t row = 0;
  uint8_t currentPattern = 0;
  uint8_t orderIndex = 0;

  ChannelSlot channels[kChannelSlots] = {};

  PlayerMessages messages;
};

#pragma pack(pop)
