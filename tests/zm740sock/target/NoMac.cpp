// Target test runs have no MAC: its interrupt routine finds nothing to report.
#include "ZM740BAS.h"

extern "C" void ethctl_isr(UINT32)
{
}
