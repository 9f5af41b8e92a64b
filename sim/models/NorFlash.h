// The board's NOR flash array as silicon behaves: an erase sets a whole
// 4 KiB sector to 0xFF, a program can only clear bits (the word ANDed in),
// and an operation cut short by a power failure leaves what a cut leaves:
// an erased sector of undefined bytes, or a program with its last word
// partly programmed. Those who keep a copy (a file, translated code) hear of
// every change.
#pragma once

#include <cstdint>
#include <vector>

namespace sim {

class NorFlash {
 public:
  static constexpr std::uint32_t kBytes = 0x00100000;
  static constexpr std::uint32_t kSectorBytes = 0x1000;
  static constexpr std::uint8_t kErased = 0xFF;

  using Listener = void (*)(std::uint32_t address, std::uint32_t length, void *context);

  NorFlash() : bytes_(kBytes, kErased) {}
  NorFlash(const NorFlash &) = delete;
  NorFlash &operator=(const NorFlash &) = delete;

  // The whole array, in the chip's byte order; stays at one place for good.
  std::uint8_t *Bytes() { return bytes_.data(); }
  const std::uint8_t *Bytes() const { return bytes_.data(); }
  // As a programmer fills it: `image` must be kBytes long. No listener hears it.
  void Load(const std::vector<std::uint8_t> &image);

  // `sector` is a sector's first byte; `address` a word's; all inside.
  void Erase(std::uint32_t sector);
  void Program(std::uint32_t address, const std::uint32_t *words, std::uint32_t count);
  // Cut short at a point `cut` picks: the erase leaves the sector's bytes
  // undefined (drawn from `cut`, neither the old bytes nor erased); the
  // program has programmed the words before the point, the one at it only
  // in part, and none after.
  void EraseCut(std::uint32_t sector, std::uint64_t cut);
  void ProgramCut(std::uint32_t address, const std::uint32_t *words, std::uint32_t count, std::uint64_t cut);

  // At most a few: the board's file and the core's translated code.
  void Listen(Listener listener, void *context);
  void StopListening(void *context);

 private:
  void ProgramWord(std::uint32_t address, std::uint32_t bitsToClear);
  void Changed(std::uint32_t address, std::uint32_t length);

  struct Subscriber {
    Listener listener;
    void *context;
  };
  std::vector<std::uint8_t> bytes_;
  std::vector<Subscriber> subscribers_;
};

}  // namespace sim
