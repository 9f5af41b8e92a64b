// The Ethernet interrupt line: level-triggered, delivered as a signal to the
// firmware's thread, so the handler preempts main-loop code anywhere.
#pragma once

#include "MacModel.h"

namespace sim {

using IrqVector = void (*)();

// Call from the firmware's thread; `vector` runs while the line is high.
void ConnectEthernetIrq(MacModel &mac, IrqVector vector);
// The line is left unconnected again: interrupts are no longer delivered.
void DisconnectEthernetIrq(MacModel &mac);
// The MAC's interrupt request (MacModel::SetIrq), from any thread.
void RaiseEthernetIrq(void *);

}  // namespace sim
