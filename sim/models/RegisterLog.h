// The register writes the board has seen, in order: what tests compare with
// the chip's expected sequence. Fixed storage: it is filled from a signal handler.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace sim {

struct RegisterWrite {
  std::uint32_t address;
  std::uint32_t value;
};

class RegisterLog {
 public:
  static constexpr std::size_t kCapacity = 1024;

  void Add(std::uint32_t address, std::uint32_t value)
  {
    const std::size_t at = count_.load(std::memory_order_relaxed);
    if (at == kCapacity) return;
    writes_[at] = {address, value};
    count_.store(at + 1, std::memory_order_release);
  }
  void Clear() { count_.store(0, std::memory_order_release); }
  std::size_t size() const { return count_.load(std::memory_order_acquire); }
  const RegisterWrite &operator[](std::size_t i) const { return writes_[i]; }

 private:
  RegisterWrite writes_[kCapacity] = {};
  std::atomic<std::size_t> count_{0};
};

}  // namespace sim
