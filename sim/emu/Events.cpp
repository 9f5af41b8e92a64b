#include "Events.h"

namespace emu {

void Events::Post(std::uint32_t bits)
{
  word_.fetch_or(bits);
  // Taking the lock orders the post against a sleeper between its check and its wait.
  {
    std::lock_guard<std::mutex> lock(mutex_);
  }
  wake_.notify_one();
}

void Events::SleepUntil(Clock::time_point deadline)
{
  std::unique_lock<std::mutex> lock(mutex_);
  wake_.wait_until(lock, deadline, [this] { return Peek() != 0; });
}

}  // namespace emu
