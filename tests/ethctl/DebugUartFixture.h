// UART1 behind the register trap, its bytes collected as the terminal shows
// them and its clock driven by the test: each look moves it on by stepNs.
#pragma once

#include "TrappedModels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

class DebugUartFixture : public ::testing::Test {
 protected:
  void SetUp() override
  {
    models = sim::StartTrappedModels();
    ASSERT_NE(models, nullptr);
    models->uart.SetSink(
        [](std::uint8_t byte, void *out) { static_cast<std::string *>(out)->push_back(static_cast<char>(byte)); },
        &terminal);
    models->uart.SetClock(Step, this);
    models->uart.WithholdEmpty(false);
    models->log.Clear();
  }
  void TearDown() override
  {
    if (models == nullptr) return;
    models->uart.SetSink(nullptr, nullptr);
    models->uart.SetClock(sim::HostClockNs, nullptr);
    models->uart.WithholdEmpty(false);
  }

  // Called at every look, from the trap's handler: the test's hook.
  virtual void Looked() {}

  sim::DeviceModels *models = nullptr;
  std::string terminal;
  std::uint64_t now = 0;
  std::uint64_t stepNs = 1000;
  std::uint64_t looks = 0;

 private:
  static std::uint64_t Step(void *self)
  {
    auto &fixture = *static_cast<DebugUartFixture *>(self);
    ++fixture.looks;
    fixture.Looked();
    return fixture.now += fixture.stepNs;
  }
};
