// Atomic operations on the ARM920T, in place of libgcc's, which reach for
// the kernel's helper page of later Linux versions. One core and no
// exclusive loads: the only thing that can come between a load and a
// store is a signal handler on the same thread. SWP and SWPB swap in one
// instruction; the other operations are loads and stores that a handler
// could split, which the program's uses tolerate. Barriers need only hold
// the compiler back: the core executes in program order.
#include <cstdint>

extern "C" {

void __sync_synchronize() { asm volatile("" ::: "memory"); }

uint8_t __atomic_exchange_1(volatile void* p, uint8_t value, int) {
  uint32_t old;
  asm volatile("swpb %0, %1, [%2]" : "=&r"(old) : "r"(value), "r"(p) : "memory");
  return static_cast<uint8_t>(old);
}

unsigned __atomic_exchange_4(volatile void* p, unsigned value, int) {
  uint32_t old;
  asm volatile("swp %0, %1, [%2]" : "=&r"(old) : "r"(value), "r"(p) : "memory");
  return old;
}

unsigned __atomic_fetch_add_4(volatile void* p, unsigned value, int) {
  volatile uint32_t* word = static_cast<volatile uint32_t*>(p);
  const uint32_t old = *word;
  *word = old + value;
  return old;
}

bool __atomic_compare_exchange_4(volatile void* p, void* expected, uint32_t desired, bool, int, int) {
  volatile uint32_t* word = static_cast<volatile uint32_t*>(p);
  uint32_t* wanted = static_cast<uint32_t*>(expected);
  const uint32_t old = *word;
  if (old != *wanted) {
    *wanted = old;
    return false;
  }
  *word = desired;
  return true;
}

}  // extern "C"
