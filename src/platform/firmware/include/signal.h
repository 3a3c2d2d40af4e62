/* newlib's signals, with the flag its header lacks; the system-call layer
   translates sets and flags for the kernel. */
#ifndef VLX_SIGNAL_H
#define VLX_SIGNAL_H

#include_next <signal.h>

#define SA_RESTART 0x10000000

#endif
