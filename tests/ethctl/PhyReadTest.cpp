// The PHY read spins until the MAC ends the management read, with no limit of
// its own: against a PHY that withholds its answer each call stays in the
// read, and returns with the register's value once the PHY answers. The call
// runs on a thread of its own; meanwhile the test's thread touches no
// register (the trap serves one access at a time).
#include "DriverFixture.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

// Busy reads that show the call still waiting, far past the one the PHY
// normally takes; the limit only ends a wait for a model or driver gone wrong.
constexpr std::uint32_t kBusyReadsSeen = 1000;
constexpr auto kBrokenAfter = std::chrono::seconds(20);

template <typename Condition>
bool WaitFor(Condition condition)
{
  const auto deadline = std::chrono::steady_clock::now() + kBrokenAfter;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

struct PhyCall {
  const char *name;
  std::uint32_t (*call)();
  std::uint32_t answer;  // with the link up at 100 Mbit/s full duplex
};

class WithheldPhyAnswer : public DriverFixture, public ::testing::WithParamInterface<PhyCall> {};

TEST_P(WithheldPhyAnswer, KeepsTheCallInTheReadUntilThePhyAnswers)
{
  Open();
  models->mac.WithholdPhyAnswer(true);
  const std::uint32_t withheldBefore = models->mac.PhyReadsWithheld();
  std::atomic<bool> returned{false};
  std::atomic<std::uint32_t> value{0};
  std::thread caller([&] {
    value = GetParam().call();
    returned = true;
  });
  const bool waited =
      WaitFor([&] { return returned || models->mac.PhyReadsWithheld() - withheldBefore >= kBusyReadsSeen; });
  const bool returnedWithoutAnswer = returned;
  models->mac.WithholdPhyAnswer(false);
  if (!WaitFor([&] { return returned.load(); })) {
    ADD_FAILURE() << "the call did not return once the PHY answered";
    std::abort();  // it still spins on the registers: nothing else may touch them
  }
  caller.join();
  EXPECT_TRUE(waited);
  EXPECT_FALSE(returnedWithoutAnswer) << "returned with no answer from the PHY";
  EXPECT_EQ(value, GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, WithheldPhyAnswer,
    ::testing::Values(PhyCall{"StatusRegister", [] { return std::uint32_t{phyread16(MII_BMSR)}; }, 0x780D},
                      PhyCall{"ControlRegister", [] { return std::uint32_t{phyread16(MII_BMCR)}; }, 0x2100},
                      PhyCall{"PhyStatus", [] { return std::uint32_t{GetPHYStatus()}; }, PHY_STAT_100_FULL}),
    [](const ::testing::TestParamInfo<PhyCall> &info) { return std::string(info.param.name); });

}  // namespace
