#include "EthernetIrq.h"

#include "InterruptSignals.h"

#include <atomic>
#include <sys/syscall.h>
#include <unistd.h>

namespace sim {

namespace {

MacModel *Mac;
IrqVector Vector;
std::atomic<pid_t> FirmwareThread{0};

void OnIrq(int)
{
  while (Mac->LineHigh()) Vector();
}

}  // namespace

void ConnectEthernetIrq(MacModel &mac, IrqVector vector)
{
  Mac = &mac;
  Vector = vector;
  struct sigaction action = {};
  action.sa_handler = OnIrq;
  sigaction(kEthernetIrqSignal, &action, nullptr);
  FirmwareThread = static_cast<pid_t>(syscall(SYS_gettid));
  mac.SetIrq(RaiseEthernetIrq, nullptr);
}

void DisconnectEthernetIrq(MacModel &mac)
{
  mac.SetIrq(nullptr, nullptr);
  FirmwareThread = 0;
}

void RaiseEthernetIrq(void *)
{
  const pid_t thread = FirmwareThread;
  if (thread != 0) syscall(SYS_tgkill, getpid(), thread, kEthernetIrqSignal);
}

}  // namespace sim
