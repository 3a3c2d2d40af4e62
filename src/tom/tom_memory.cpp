// The Tom record in memory shared with the second core, and the main core's
// half of the render handshake.
#include <sys/mman.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/devices.h"
#include "platform/platform.h"
#include "tom/tom.h"

// Stays null until one of the two mapping functions sets it.
tom_struct* tom = nullptr;

int initialise_tom_common_memory() {
  if (map_physical(tom, shared_memory::tom_block_size, shared_memory::tom_record_physical,
                   "initialise_tom_common_memory: mmap tom: got (%p)\n", stderr) < 0) {
    return -1;
  }
  // After zeroing the block, op_request is set to 1, which is not the 0 that asks for a picture,
  // so no render is pending.
  std::memset(static_cast<void*>(tom), 0, shared_memory::tom_block_size);
  std::atomic_ref<uint32_t>(tom->op_busy).store(0, std::memory_order_release);
  std::atomic_ref<uint32_t>(tom->op_request).store(1, std::memory_order_release);
  return 0;
}

int map_anonymous_tom(uintptr_t host_address) {
  // Never replaces a mapping already at that address.
  void* wanted = reinterpret_cast<void*>(host_address);
  // MAP_FIXED_NOREPLACE means an existing mapping at host_address makes this call fail instead of
  // replacing it, which the address check below reports as -1.
  void* block = mmap(wanted, sizeof(tom_struct), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE,
                     -1, 0);
  tom = static_cast<tom_struct*>(block);
  std::fprintf(stderr, "mmap tom: got (%p)\n", block);
  if (block != wanted) {
    std::fprintf(stderr, "%s\n", std::string(73, '|').c_str());
    return -1;
  }
  return 0;
}

void wait_second_arm_idle() {
  std::atomic_ref<uint32_t> busy(tom->op_busy);
  // Spins on an acquire load of op_busy, calling device_answer_polled on each pass until it reads
  // 0.
  while (busy.load(std::memory_order_acquire) != 0) {
    device_answer_polled();
  }
}

void request_second_arm_render() {
  // The release store makes the main core's earlier writes visible to a core that acquire-reads
  // the request; the device is then notified.
  std::atomic_ref<uint32_t>(tom->op_request).store(0, std::memory_order_release);
  device_render_requested();
}
