// Ending a run: one end sequence, run by the orderly end after the main loop
// or, from a signal handler on the main thread, by the end at once.
#include "core/run_end.h"

#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/rom.h"
#include "jerry/eeprom_file.h"
#include "jerry/jerry.h"
#include "platform/platform.h"

namespace {

// The flags below are shared with signal handlers, so they must not take a
// lock (older ARM cores do it through the kernel's helpers: "sometimes").
static_assert(ATOMIC_BOOL_LOCK_FREE != 0 && ATOMIC_INT_LOCK_FREE != 0 && ATOMIC_POINTER_LOCK_FREE != 0);

constexpr std::array<int, 3> end_signals = {SIGINT, SIGTERM, SIGHUP};

// The end sequence's texts.
constexpr const char* saving_text = "Saving EEPROM state...\n";
constexpr const char* save_failed_text = "Couldn't save EEPROM state to ";
constexpr const char* turning_off_text = "Turning off second ARM...\n";
constexpr const char* exiting_text = "VLX exiting...\n";

std::atomic<bool> installed{false};
std::atomic<bool> at_exit_registered{false};
std::atomic<bool> exiting{false};
std::atomic<bool> requested{false};
std::atomic<bool> timer_armed{false};
std::atomic<bool> second_arm_started{false};
std::atomic<const eeprom_file_status*> loaded_eeprom{nullptr};
// The timer ticks while the buttons are watched or the end is bounded.
std::atomic<const volatile uint16_t*> watched_buttons{nullptr};
constexpr int grace_ticks = static_cast<int>(end_grace_seconds * 1000 / end_tick_ms);
std::atomic<int> ticks_left{grace_ticks};

// The end sequence's progress: each step is done once, by whichever end
// gets there first.
std::atomic<bool> save_done{false};
std::atomic<bool> second_arm_done{false};
std::atomic<bool> goodbye_done{false};
std::atomic<int> save_result{-1};  // -1 no save, else 1 saved or 0 failed

struct sigaction previous_end[end_signals.size()];
struct sigaction previous_alarm;
struct sigaction previous_pipe;

std::array<void (*)(), 4> exit_stops{};
std::atomic<std::size_t> exit_stop_count{0};

sigset_t held_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : end_signals) sigaddset(&set, s);
  sigaddset(&set, SIGALRM);
  return set;
}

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

void ignore_end_signals() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (int s : end_signals) sigaction(s, &ignore, nullptr);
}

void set_ticking(bool on) {
  itimerval period{};
  if (on) {
    period.it_interval.tv_usec = end_tick_ms * 1000;
    period.it_value = period.it_interval;
  }
  ::setitimer(ITIMER_REAL, &period, nullptr);
}

void arm_end_timer() {
  if (timer_armed.exchange(true)) return;
  ticks_left = grace_ticks;
  set_ticking(true);
}

void save_step(bool in_handler) {
  const eeprom_file_status* status = loaded_eeprom.load();
  if (status == nullptr) return;
  write_text(saving_text);
  const char* reason = nullptr;
  if (in_handler) {
    reason = write_eeprom_file(eeprom_file_name, &jerry.cart_eeprom, *status);
  } else {
    save_eeprom(eeprom_file_name, &jerry.cart_eeprom, *status, &reason);
  }
  save_result = reason == nullptr ? 1 : 0;
  if (reason != nullptr) {
    write_text(save_failed_text);
    write_text(eeprom_file_name);
    write_text("! (");
    write_text(reason);
    write_text(")\n");
  }
}

// Holds the second core in reset with its clock stopped, once it was
// started; `say` prints the end sequence's line first. Done again only by an
// end that interrupts it, which is harmless.
void stop_second_arm(bool say) {
  if (second_arm_done.load()) return;
  if (second_arm_started.load()) {
    if (say) write_text(turning_off_text);
    turn_off_second_arm();
  }
  second_arm_done = true;
}

// The end sequence from where it stands. Outside a handler the save runs
// with the end signals and the timer held, so that the end at once never
// saves over it: it comes after and takes its result. After the save the
// end signals are ignored. Returns the exit status.
int end_sequence(bool in_handler) {
  if (!save_done.load()) {
    end_signals_held held;
    save_step(in_handler);
    save_done = true;
    if (installed.load()) ignore_end_signals();
  }
  stop_second_arm(true);
  if (!goodbye_done.load()) {
    write_text(exiting_text);
    goodbye_done = true;
  }
  return save_result.load() == 0 ? 1 : 0;
}

// Runs only in a handler on the main thread, with the end signals and the
// timer held, so it is never re-entered.
[[noreturn]] void end_at_once() { ::_exit(end_sequence(true)); }

void on_end_signal(int) {
  const int saved_errno = errno;
  request_end();
  errno = saved_errno;
}

void on_alarm(int) {
  // An exit of the process's own keeps its status.
  if (exiting.load() && !goodbye_done.load()) return;
  if (timer_armed.load()) {
    // Only this handler counts down, with the timer held.
    const int left = ticks_left.load() - 1;
    ticks_left = left;
    if (left <= 0) end_at_once();
    return;
  }
  const volatile uint16_t* levels = watched_buttons.load();
  if (levels != nullptr && (*levels & (gpio_c_l | gpio_c_r)) == 0) {
    const int saved_errno = errno;
    request_end();
    errno = saved_errno;
  }
}

void set_handler(int signal, void (*handler)(int), struct sigaction* previous) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = SA_RESTART;
  action.sa_mask = held_signals();
  sigaction(signal, &action, previous);
}

void at_exit() {
  exiting = true;
  if (installed.load()) {
    ignore_end_signals();
    // Only the orderly end's teardown stays bounded by the timer.
    if (!goodbye_done.load()) set_ticking(false);
    // An exit that skips the end sequence (an emulated state that cannot go
    // on) still leaves the second core stopped.
    stop_second_arm(false);
  }
  for (std::size_t i = exit_stop_count.load(); i > 0; --i) exit_stops[i - 1]();
}

void register_at_exit() {
  if (!at_exit_registered.exchange(true)) std::atexit(at_exit);
}

}  // namespace

bool install_end_handlers() {
  if (installed.load()) return false;
  requested = false;
  timer_armed = false;
  exiting = false;
  watched_buttons = nullptr;
  second_arm_started = false;
  loaded_eeprom = nullptr;
  save_done = false;
  second_arm_done = false;
  goodbye_done = false;
  save_result = -1;
  set_handler(SIGPIPE, SIG_IGN, &previous_pipe);
  set_handler(SIGALRM, on_alarm, &previous_alarm);
  for (std::size_t i = 0; i < end_signals.size(); ++i) set_handler(end_signals[i], on_end_signal, &previous_end[i]);
  installed = true;
  register_at_exit();
  return true;
}

void remove_end_handlers() {
  if (!installed.exchange(false)) return;
  set_ticking(false);
  watched_buttons = nullptr;
  for (std::size_t i = 0; i < end_signals.size(); ++i) sigaction(end_signals[i], &previous_end[i], nullptr);
  sigaction(SIGALRM, &previous_alarm, nullptr);
  sigaction(SIGPIPE, &previous_pipe, nullptr);
  loaded_eeprom = nullptr;
}

void request_end() {
  if (!installed.load() || exiting.load()) return;
  if (requested.exchange(true)) end_at_once();
  arm_end_timer();
}

void request_end_from_thread() {
  // Every other thread of ours holds the end signals back.
  if (installed.load() && !exiting.load()) ::kill(::getpid(), SIGTERM);
}

bool end_requested() { return requested.load(std::memory_order_relaxed); }

void end_on_buttons(const volatile uint16_t* levels) {
  if (!installed.load() || exiting.load()) return;
  watched_buttons = levels;
  if (!timer_armed.load()) set_ticking(true);
}

void open_standard_descriptors() {
  for (;;) {
    const int fd = ::open("/dev/null", O_RDWR);
    if (fd < 0) return;
    if (fd > STDERR_FILENO) {
      ::close(fd);
      return;
    }
  }
}

void end_second_arm_started() { second_arm_started = true; }
void end_eeprom_loaded(const eeprom_file_status* status) { loaded_eeprom = status; }
void end_stop_second_arm() { stop_second_arm(false); }

int end_run() {
  std::fflush(stdout);
  arm_end_timer();
  return end_sequence(false);
}

void stop_at_exit(void (*stop)()) {
  for (std::size_t i = 0; i < exit_stop_count.load(); ++i) {
    if (exit_stops[i] == stop) return;
  }
  const std::size_t n = exit_stop_count.load();
  if (n == exit_stops.size()) return;
  exit_stops[n] = stop;
  exit_stop_count = n + 1;
  register_at_exit();
}

end_signals_held::end_signals_held() {
  const sigset_t set = held_signals();
  pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

end_signals_held::~end_signals_held() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
