// The kernel's system calls as the GP2X's stock firmware (Linux 2.4, old ARM
// ABI) takes them: `swi 0x900000 + number`, arguments in r0 to r5, the
// result in r0, a failure as -errno.
#pragma once

#include <cstdint>
#include <type_traits>

namespace linux_abi {

enum class call : uint32_t {
  exit = 1,
  read = 3,
  write = 4,
  open = 5,
  close = 6,
  unlink = 10,
  lseek = 19,
  getpid = 20,
  alarm = 27,
  pause = 29,
  access = 33,
  kill = 37,
  rename = 38,
  brk = 45,
  ioctl = 54,
  fcntl = 55,
  gettimeofday = 78,
  readlink = 85,
  munmap = 91,
  fchmod = 94,
  setitimer = 104,
  stat = 106,
  lstat = 107,
  fstat = 108,
  fsync = 118,
  flock = 143,
  nanosleep = 162,
  rt_sigaction = 174,
  rt_sigprocmask = 175,
  mmap2 = 192,
  geteuid32 = 201,
  getegid32 = 202,
  fchown32 = 207,
  getdents64 = 217,
};

inline constexpr uint32_t old_abi_base = 0x900000;

template <typename T>
long word(T value) {
  if constexpr (std::is_null_pointer_v<T>) {
    return 0;
  } else if constexpr (std::is_pointer_v<T>) {
    return reinterpret_cast<long>(value);
  } else {
    return static_cast<long>(value);
  }
}

template <call number>
long trap(long a = 0, long b = 0, long c = 0, long d = 0, long e = 0, long f = 0) {
  register long r0 asm("r0") = a;
  register long r1 asm("r1") = b;
  register long r2 asm("r2") = c;
  register long r3 asm("r3") = d;
  register long r4 asm("r4") = e;
  register long r5 asm("r5") = f;
  asm volatile("swi %c[trap]"
               : "+r"(r0)
               : [trap] "i"(old_abi_base + static_cast<uint32_t>(number)), "r"(r1), "r"(r2), "r"(r3), "r"(r4), "r"(r5)
               : "memory");
  return r0;
}

// The kernel's answer as it stands: a value, or -errno.
template <call number, typename... Args>
long system_call(Args... args) {
  static_assert(sizeof...(Args) <= 6);
  return trap<number>(word(args)...);
}

// Kernel answers from -4095 to -1 are failures.
constexpr bool failed(long result) { return static_cast<unsigned long>(result) >= static_cast<unsigned long>(-4095L); }

// The kernel's answer as a C library gives it: the result, or -1 with errno
// set to newlib's number for the kernel's error.
long checked(long result);

// The record of rt_sigaction. Handlers take no SA_SIGINFO: their frames
// are the plain ones, which the restorer unwinds with sigreturn.
struct kernel_sigaction {
  void (*handler)(int);
  unsigned long flags;
  void (*restorer)();
  uint32_t mask[2];
};
inline constexpr unsigned long kernel_sa_restorer = 0x04000000;

}  // namespace linux_abi

// The restorer of every signal action (start.S).
extern "C" void vlx_signal_return();
