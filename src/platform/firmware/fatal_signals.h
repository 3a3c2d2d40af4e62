// The handheld program's last step before a signal ends it.
#pragma once

// From now on every signal whose default action ends the process, and which
// has no action of its own yet, first runs `last_step` (async-signal-safe),
// then ends the process as it would have. SIGKILL cannot be caught.
void before_fatal_signals(void (*last_step)());
