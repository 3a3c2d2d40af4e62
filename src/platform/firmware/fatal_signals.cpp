// A last step before a fatal signal, in the kernel's own signal numbers:
// newlib numbers only some signals as the kernel does.
#include "platform/firmware/fatal_signals.h"

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdint>

#include "platform/firmware/linux_calls.h"

using linux_abi::call;
using linux_abi::kernel_sa_restorer;
using linux_abi::kernel_sigaction;
using linux_abi::system_call;

namespace {

constexpr int kernel_signal_count = 64;
constexpr unsigned long kernel_sa_nodefer = 0x40000000;
constexpr unsigned long kernel_sa_resethand = 0x80000000;

// KILL and STOP cannot be caught; CHLD, CONT, URG and WINCH are ignored by
// default; TSTP, TTIN and TTOU stop the process.
constexpr std::array<int, 9> not_ending = {9, 17, 18, 19, 20, 21, 22, 23, 28};

constexpr bool ends_the_process(int signal) {
  return std::find(not_ending.begin(), not_ending.end(), signal) == not_ending.end();
}

void (*last)() = nullptr;

// Installed to reset itself and not to hold its own signal, which it then
// sends again to end the process; a fault that returns here faults again.
void on_fatal_signal(int signal) {
  last();
  system_call<call::kill>(system_call<call::getpid>(), signal);
}

}  // namespace

void before_fatal_signals(void (*last_step)()) {
  last = last_step;
  for (int signal = 1; signal <= kernel_signal_count; ++signal) {
    if (!ends_the_process(signal)) continue;
    kernel_sigaction current{};
    if (linux_abi::failed(system_call<call::rt_sigaction>(signal, nullptr, &current, 8)) ||
        current.handler != SIG_DFL) {
      continue;
    }
    // Every other signal waits while the last step runs.
    const kernel_sigaction action = {on_fatal_signal,
                                     kernel_sa_restorer | kernel_sa_nodefer | kernel_sa_resethand,
                                     vlx_signal_return, {0xFFFFFFFF, 0xFFFFFFFF}};
    system_call<call::rt_sigaction>(signal, &action, nullptr, 8);
  }
}
