/* ZM740 clocks: a 30 MHz crystal multiplied up to the 100 MHz system clock. */
#ifndef SYSFREQ_H
#define SYSFREQ_H

#define FREQ_OSC 30000000UL
#define FREQ_SYS 100000000UL

#endif
