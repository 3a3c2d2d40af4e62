// Placeholder for the host's sample input until the frame scheduler's hooks
// land; weak, so their definition takes its place.
#include <cstdint>

#include "platform/platform.h"

[[gnu::weak]] void SoundReadSamples(int16_t*, int16_t*) {}
