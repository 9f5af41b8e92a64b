// The Ethernet interrupt line: level-triggered, delivered as a signal to the
// firmware's thread, so the handler preempts main-loop code anywhere.
#pragma once

#include "MacModel.h"

namespace sim {

using IrqVector = void (*)();

// Call from the firmware's thread; `vector` runs while the line is high.
void ConnectEthernetIrq(MacModel &mac, IrqVector vector);
// The MAC's interrupt request (MacModel::SetIrq), from any thread.
void RaiseEthernetIrq(void *);

}  // namespace sim
