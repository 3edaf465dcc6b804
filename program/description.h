// What a host needs to know of the program it runs, beyond what the machine sees: its data
// image and entry point, its settings file, the keys it reads, the card settings its set-up
// screen offers, the kinds of data files it reads with their expected sizes, and the rate of
// its sound. The program's side fills one in (program/veldrin.h for the intro); the launcher,
// the window, the page and the explanations read it, so that no host file names the program's
// files or values.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/observations.h"
#include "platform/scan_codes.h"

namespace program {

// The card settings a program's own set-up screen lets its user choose.
struct CardChoices {
  std::vector<uint16_t> ports;
  std::vector<uint8_t> irqs;
  std::vector<uint8_t> dmas;

  bool OffersPort(uint16_t port) const { return Has(ports, port); }
  bool OffersIrq(uint8_t line) const { return Has(irqs, line); }
  bool OffersDma(uint8_t channel) const { return Has(dmas, channel); }
  bool Offers(const pc::SoundBlasterConfig& card) const {
    return OffersPort(card.base_port) && OffersIrq(card.irq) && OffersDma(card.dma);
  }

 private:
  template <class T>
  static bool Has(const std::vector<T>& values, T value) {
    return std::find(values.begin(), values.end(), value) != values.end();
  }
};

// An exit status of the program's own and what it means ("after the card's fatal failure").
struct ExitStatus {
  int status = 0;
  std::string meaning;
};

struct Description {
  std::string title;                      // shown as the window's and the page's title
  std::vector<uint8_t> data_image;        // the initial data segment
  std::function<void()> entry;            // the code DOS enters
  std::string settings_file;              // in the data folder, as DOS names it ("VELDRIN.CFG")
  uint32_t settings_bytes = 0;            // what the program writes into it
  std::vector<pc::ScanKey> keys;          // the keys it reads; a page passes only these on
  CardChoices setup_card;                 // what its set-up screen offers
  std::vector<pc::FileKind> file_kinds;   // of its data files, with their expected sizes
  std::vector<ExitStatus> exit_statuses;  // beside 0
  // The rate its time constant makes the card play at, in hertz. The card reports the rate it
  // really plays at with its bytes; this one is where a host's sound device starts, and what a
  // recording that gets no sound names.
  uint32_t sound_rate_hz = 0;
};

}  // namespace program
