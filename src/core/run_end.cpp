// Ending a run from outside: the end signals request the orderly end, and a
// request the main loop does not take in time ends the process at once.
#include "core/run_end.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "core/rom.h"
#include "jerry/eeprom.h"
#include "platform/platform.h"

namespace {

// The flags below are shared with signal handlers, so they must not take a
// lock (older ARM cores do it through the kernel's helpers: "sometimes").
static_assert(ATOMIC_BOOL_LOCK_FREE != 0 && ATOMIC_INT_LOCK_FREE != 0 && ATOMIC_POINTER_LOCK_FREE != 0);

constexpr std::array<int, 3> end_signals = {SIGINT, SIGTERM, SIGHUP};

std::atomic<bool> installed{false};
std::atomic<bool> requested{false};
std::atomic<bool> loop_left{false};
std::atomic<bool> ending_at_once{false};
std::atomic<bool> second_arm_started{false};
std::atomic<const eeprom_file_status*> loaded_eeprom{nullptr};  // once loaded
std::atomic<int> orderly_save{-1};  // -1 not finished, else 1 saved or 0 failed

struct sigaction previous_end[end_signals.size()];
struct sigaction previous_alarm;
struct sigaction previous_pipe;

// Standard output without stdio (async-signal-safe).
void write_text(const char* text) {
  std::size_t left = std::strlen(text);
  while (left > 0) {
    const ssize_t n = ::write(STDOUT_FILENO, text, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    left -= static_cast<std::size_t>(n);
  }
}

// The end sequence from wherever the process is: only async-signal-safe
// calls, since it runs in a signal handler, on any thread.
[[noreturn]] void end_at_once() {
  if (ending_at_once.exchange(true)) {
    for (;;) ::pause();  // another thread is ending the process
  }
  int saved = orderly_save.load();
  const eeprom_file_status* status = loaded_eeprom.load();
  if (saved < 0 && status != nullptr) {
    write_text("Saving EEPROM state...\n");
    const char* reason = write_eeprom_file(eeprom_file_name, *status);
    saved = reason == nullptr ? 1 : 0;
    if (reason != nullptr) {
      write_text("Couldn't save EEPROM state to Vellicor.eeprom! (");
      write_text(reason);
      write_text(")\n");
    }
  }
  if (second_arm_started.load()) {
    write_text("Turning off second ARM...\n");
    turn_off_second_arm();
  }
  write_text("VLX exiting...\n");
  ::_exit(saved == 0 ? 1 : 0);
}

void on_end_signal(int) {
  const int saved_errno = errno;
  request_end();
  errno = saved_errno;
}

void on_alarm(int) {
  if (!loop_left.load()) end_at_once();
}

void set_handler(int signal, void (*handler)(int), struct sigaction* previous) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = SA_RESTART;
  // A handler runs with every end signal held back, so it is never
  // re-entered on its own thread.
  sigemptyset(&action.sa_mask);
  for (int s : end_signals) sigaddset(&action.sa_mask, s);
  sigaddset(&action.sa_mask, SIGALRM);
  sigaction(signal, &action, previous);
}

}  // namespace

void install_end_handlers() {
  requested = false;
  loop_left = false;
  ending_at_once = false;
  second_arm_started = false;
  loaded_eeprom = nullptr;
  orderly_save = -1;
  set_handler(SIGPIPE, SIG_IGN, &previous_pipe);
  set_handler(SIGALRM, on_alarm, &previous_alarm);
  for (std::size_t i = 0; i < end_signals.size(); ++i) set_handler(end_signals[i], on_end_signal, &previous_end[i]);
  installed = true;
}

void remove_end_handlers() {
  if (!installed.exchange(false)) return;
  ::alarm(0);
  for (std::size_t i = 0; i < end_signals.size(); ++i) sigaction(end_signals[i], &previous_end[i], nullptr);
  sigaction(SIGALRM, &previous_alarm, nullptr);
  sigaction(SIGPIPE, &previous_pipe, nullptr);
  loaded_eeprom = nullptr;
}

void request_end() {
  if (!installed.load()) return;
  if (requested.exchange(true)) end_at_once();
  if (!loop_left.load()) ::alarm(end_grace_seconds);
}

bool end_requested() { return requested.load(std::memory_order_relaxed); }

void end_eeprom_loaded(const eeprom_file_status* status) { loaded_eeprom = status; }
void end_second_arm_started() { second_arm_started = true; }

void end_loop_left() {
  loop_left = true;
  ::alarm(0);
}

void end_eeprom_saved(bool saved) { orderly_save = saved ? 1 : 0; }
