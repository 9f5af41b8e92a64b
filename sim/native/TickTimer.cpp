#include "TickTimer.h"

#include "InterruptSignals.h"

#include <ctime>
#include <sys/syscall.h>
#include <unistd.h>

namespace sim {

namespace {

TickVector Vector;
std::uint32_t PeriodMs;
timer_t Timer;
bool Running;

// A signal delivered late stands for every period that ran out meanwhile
// (the kernel merges them): the chip's clock must not fall behind the wall's.
void OnTick(int)
{
  const int merged = timer_getoverrun(Timer);
  Vector(PeriodMs * (1u + static_cast<std::uint32_t>(merged > 0 ? merged : 0)));
}

}  // namespace

bool StartTickTimer(TickVector vector, std::uint32_t periodMs)
{
  if (Running) return true;
  Vector = vector;
  PeriodMs = periodMs;
  struct sigaction action = {};
  action.sa_handler = OnTick;
  action.sa_flags = SA_RESTART;
  sigaction(kTimerIrqSignal, &action, nullptr);
  struct sigevent event = {};
  event.sigev_notify = SIGEV_THREAD_ID;
  event.sigev_signo = kTimerIrqSignal;
  event._sigev_un._tid = static_cast<pid_t>(syscall(SYS_gettid));
  if (timer_create(CLOCK_MONOTONIC, &event, &Timer) != 0) return false;
  struct itimerspec period = {};
  period.it_interval.tv_nsec = static_cast<long>(periodMs) * 1000000L;
  period.it_value = period.it_interval;
  Running = timer_settime(Timer, 0, &period, nullptr) == 0;
  return Running;
}

void StopTickTimer()
{
  if (!Running) return;
  timer_delete(Timer);
  Running = false;
}

}  // namespace sim
