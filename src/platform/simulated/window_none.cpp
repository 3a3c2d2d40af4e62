// The simulated handheld without a window: headless everywhere.
#include "platform/simulated/window.h"

namespace handheld {

bool open_window(int) { return false; }
void update_window(const uint16_t*, bool, uint32_t&, uint32_t&, bool&) {}
void close_window() {}
bool window_lost() { return false; }

}  // namespace handheld
