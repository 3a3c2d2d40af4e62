// The host's hooks into the scheduler: this host has no sound input and no
// events to pump.
#include "core/scheduler.h"

const char* status_text = "";

void host_event_hook() {}
void slice_end_hook() {}
int SoundPoll() { return 0; }
void SoundReadSamples(int16_t*, int16_t*) {}
void clear_status_text() { status_text = ""; }
