// The board is mapped before anything runs: fputc is the debug module's here,
// and the test framework's own output may pass through it.
#include "TrappedModels.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
  sim::DeviceModels *models = sim::StartTrappedModels();
  if (models == nullptr) {
    static const char message[] =
        "ethctl_tests: the chip's addresses cannot be mapped here (a PIE on Linux is needed)\n";
    [[maybe_unused]] ssize_t n = write(2, message, sizeof message - 1);
    return 1;
  }
  models->uart.SetSink([](std::uint8_t byte, void *) { [[maybe_unused]] ssize_t n = write(1, &byte, 1); }, nullptr);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
