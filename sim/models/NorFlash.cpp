#include "NorFlash.h"

#include <algorithm>
#include <cstring>

namespace sim {

namespace {

// splitmix64: the same cut always leaves the same bytes, so a walk over
// power cuts repeats exactly.
std::uint64_t NextDraw(std::uint64_t &state)
{
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Every other one of the bits a program would clear: the cells the cut
// reached before the rest.
std::uint32_t SomeOf(std::uint32_t bits)
{
  std::uint32_t some = 0;
  bool take = true;
  for (std::uint32_t bit = 1; bit != 0; bit <<= 1) {
    if ((bits & bit) == 0) continue;
    if (take) some |= bit;
    take = !take;
  }
  return some == bits ? 0 : some;  // a single bit is either reached or not: not
}

}  // namespace

void NorFlash::Load(const std::vector<std::uint8_t> &image)
{
  std::copy_n(image.begin(), std::min<std::size_t>(image.size(), kBytes), bytes_.begin());
}

void NorFlash::Erase(std::uint32_t sector)
{
  std::memset(&bytes_[sector], kErased, kSectorBytes);
  Changed(sector, kSectorBytes);
}

void NorFlash::EraseCut(std::uint32_t sector, std::uint64_t cut)
{
  std::uint64_t state = cut;
  for (std::uint32_t i = 0; i < kSectorBytes; i += 8) {
    const std::uint64_t draw = NextDraw(state);
    std::memcpy(&bytes_[sector + i], &draw, 8);
  }
  // Never a sector that happens to read erased: a cut erase is not an erase.
  bytes_[sector] = static_cast<std::uint8_t>(bytes_[sector] & 0x7F);
  Changed(sector, kSectorBytes);
}

void NorFlash::ProgramWord(std::uint32_t address, std::uint32_t bitsToClear)
{
  std::uint32_t word;
  std::memcpy(&word, &bytes_[address], 4);
  word &= ~bitsToClear;
  std::memcpy(&bytes_[address], &word, 4);
}

void NorFlash::Program(std::uint32_t address, const std::uint32_t *words, std::uint32_t count)
{
  for (std::uint32_t i = 0; i < count; ++i) ProgramWord(address + 4 * i, ~words[i]);
  Changed(address, 4 * count);
}

void NorFlash::ProgramCut(std::uint32_t address, const std::uint32_t *words, std::uint32_t count, std::uint64_t cut)
{
  std::uint64_t state = cut;
  const auto done = static_cast<std::uint32_t>(NextDraw(state) % count);
  for (std::uint32_t i = 0; i < done; ++i) ProgramWord(address + 4 * i, ~words[i]);
  std::uint32_t old;
  std::memcpy(&old, &bytes_[address + 4 * done], 4);
  ProgramWord(address + 4 * done, SomeOf(old & ~words[done]));
  Changed(address, 4 * (done + 1));
}

void NorFlash::Listen(Listener listener, void *context)
{
  subscribers_.push_back({listener, context});
}

void NorFlash::StopListening(void *context)
{
  subscribers_.erase(std::remove_if(subscribers_.begin(), subscribers_.end(),
                                    [context](const Subscriber &s) { return s.context == context; }),
                     subscribers_.end());
}

void NorFlash::Changed(std::uint32_t address, std::uint32_t length)
{
  for (const Subscriber &s : subscribers_) s.listener(address, length, s.context);
}

}  // namespace sim
