// The handheld program's system-call layer on an ARMv4T model (qemu-arm):
// process start, exceptions, the heap, signals and their return, atomics,
// files, directories, clocks and error numbers, each as the emulator uses
// them. Works on the files "a" and "b" of the working directory; prints one
// line per failed check and exits with the number of failures.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

int failures = 0;

// Records a failure without stopping the run. The errno shown is whatever the last call left, so
// it only explains failures of checks that end on a failing system call.
void check(bool passed, const char* what) {
  if (passed) return;
  std::printf("FAIL: %s (errno %d: %s)\n", what, errno, std::strerror(errno));
  ++failures;
}

// Its constructor runs during static initialisation, so value reads 42 in main only if the
// start-up code ran the global constructors.
struct started {
  int value = 0;
  started() { value = 42; }
} constructed;

// noinline keeps the throw in a frame of its own, so the exception has to unwind through a real
// call to reach the handler in check_process.
[[gnu::noinline]] int throw_above(int limit, int value) {
  if (value > limit) throw std::runtime_error("over " + std::to_string(limit));
  return value;
}

std::atomic<bool> alarm_rang{false};
std::atomic<int> alarm_count{0};
// Touches only lock-free atomics, which a handler may use. The flag records the first ring and the
// counter counts every ring of the periodic timer.
void on_alarm(int) {
  alarm_rang.exchange(true);
  alarm_count.fetch_add(1);
}

// Returns true only if fputs and fclose both succeed. fclose runs even after a failed write, so
// the stream is never left open.
bool write_file(const char* name, const char* text) {
  std::FILE* file = std::fopen(name, "wb");
  if (file == nullptr) return false;
  const bool written = std::fputs(text, file) >= 0;
  return std::fclose(file) == 0 && written;
}

void check_process() {
  check(constructed.value == 42, "static constructors run before main");
  bool caught = false;
  try {
    throw_above(1, 2);
  } catch (const std::runtime_error& e) {
    caught = std::strcmp(e.what(), "over 1") == 0;
  }
  check(caught, "an exception reaches its handler");
  // 4u << 20 is 4,194,304 elements of 4 bytes, which is 16 MB filled with 7. Reading the last
  // element proves the whole range was allocated.
  std::vector<uint32_t> big(4u << 20, 7);
  check(big.back() == 7, "the heap grows by 16 MB");
  void* block = mmap(nullptr, 65536, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  check(block != MAP_FAILED && munmap(block, 65536) == 0, "anonymous memory maps and unmaps");
}

void check_atomics() {
  std::atomic<bool> flag{false};
  std::atomic<uint32_t> count{5};
  std::atomic<int> value{3};
  int expected = 3;
  // exchange returns the old value false, then load sees true.
  check(!flag.exchange(true) && flag.load(), "exchange of a bool");
  check(count.fetch_add(2) == 5 && count.load() == 7, "fetch_add");
  // expected is 3 and matches, so value becomes 9. expected is left at 3.
  check(value.compare_exchange_strong(expected, 9) && value.load() == 9, "compare_exchange that matches");
  // 9 no longer equals expected 3, so the exchange fails and writes the current 9 back into
  // expected.
  check(!value.compare_exchange_strong(expected, 1) && expected == 9, "compare_exchange that does not");
}

void check_signals() {
  struct sigaction action {};
  struct sigaction previous {};
  action.sa_handler = on_alarm;
  // SA_RESTART together with SIGTERM in the mask are read back at the end, to show that sigaction
  // returns the whole replaced action.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGTERM);
  check(sigaction(SIGALRM, &action, &previous) == 0, "sigaction installs a handler");
  // pause returns only after a handled signal, so the check after it shows the handler ran and
  // control came back here.
  alarm(1);
  pause();
  check(alarm_rang.load(), "the handler runs and returns to the interrupted code");
  itimerval period{};
  // A 20,000 µs period gives 50 rings a second. it_value is set to the same value so the first
  // ring also comes after 20 ms.
  period.it_interval.tv_usec = 20000;
  period.it_value = period.it_interval;
  itimerval before{};
  // alarm(1) has already fired, so the previous timer reported must be all zero.
  check(setitimer(ITIMER_REAL, &period, &before) == 0 && before.it_value.tv_sec == 0 && before.it_value.tv_usec == 0,
        "setitimer starts a periodic timer and reports none before");
  // Waits for three more periodic rings, to show the timer rearms itself.
  const int rang = alarm_count.load();
  while (alarm_count.load() < rang + 3) pause();
  // The timer interrupts sleep 50 times a second.
  timespec sleep_start{};
  timespec sleep_end{};
  const int rang_before_sleep = alarm_count.load();
  clock_gettime(CLOCK_MONOTONIC, &sleep_start);
  check(sleep(1) == 0, "sleep returns 0 after the time asked");
  clock_gettime(CLOCK_MONOTONIC, &sleep_end);
  // Elapsed nanoseconds. For example, 1 s and 3,000,000 ns apart gives 1,003,000,000, which
  // passes.
  const long long slept =
      (sleep_end.tv_sec - sleep_start.tv_sec) * 1000000000LL + (sleep_end.tv_nsec - sleep_start.tv_nsec);
  check(alarm_count.load() > rang_before_sleep && slept >= 1000000000LL,
        "sleep sleeps the whole time asked while handlers interrupt it");
  const itimerval off{};
  itimerval running{};
  // The replaced setting still carries the 20,000 µs interval, which proves the timer was periodic
  // until this call disarmed it.
  check(setitimer(ITIMER_REAL, &off, &running) == 0 && running.it_interval.tv_usec == 20000,
        "the timer rings again and again, and setitimer stops it");
  struct sigaction now {};
  // Restores the handler saved at the start. The action returned must be the one installed above,
  // with its flag and mask intact.
  check(sigaction(SIGALRM, &previous, &now) == 0 && now.sa_handler == on_alarm && (now.sa_flags & SA_RESTART) &&
            sigismember(&now.sa_mask, SIGTERM),
        "sigaction reports the action it replaces");
  check(sigaction(SIGUSR1, &action, nullptr) != 0 && errno == EINVAL, "a signal numbered apart is refused");
}

void check_files() {
  check(write_file("a", "hello") && write_file("b", "old"), "stdio writes files");
  struct stat status {};
  check(stat("a", &status) == 0 && status.st_size == 5 && S_ISREG(status.st_mode), "stat");
  check(lstat("a", &status) == 0 && S_ISREG(status.st_mode), "lstat");
  // "a" already exists, so with O_EXCL the open must fail with EEXIST. No descriptor is expected,
  // so none is closed.
  const int fd = open("a", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  check(fd < 0 && errno == EEXIST, "O_EXCL refuses an existing file");
  const int kept = open("a", O_RDWR);
  check(kept >= 0 && fchmod(kept, 0640) == 0 && fsync(kept) == 0 && fstat(kept, &status) == 0 &&
            (status.st_mode & 0777) == 0640 && close(kept) == 0,
        "fchmod, fsync and fstat on a descriptor");
  check(stat("a", &status) == 0 && status.st_uid == geteuid() && status.st_gid == getegid(), "geteuid and getegid");
  check(access("a", W_OK) == 0, "access");
  const int locked = open("a", O_RDONLY);
  const int other = open("a", O_RDONLY);
  // Two separate opens give two independent lock holders. The non-blocking exclusive lock on the
  // second must fail at once with EWOULDBLOCK while the first holds it.
  check(locked >= 0 && other >= 0 && flock(locked, LOCK_EX | LOCK_NB) == 0 && flock(other, LOCK_EX | LOCK_NB) != 0 &&
            errno == EWOULDBLOCK,
        "flock: a lock held refuses another without waiting");
  check(flock(locked, LOCK_UN) == 0 && flock(other, LOCK_EX | LOCK_NB) == 0, "flock: a lock released can be taken");
  close(locked);
  close(other);
  const int read_only = open("a", O_RDONLY);
  // F_SETFL with 0 clears the status flags only. The access mode stays O_RDONLY.
  check(read_only >= 0 && fcntl(read_only, F_SETFL, 0) == 0 && (fcntl(read_only, F_GETFL) & O_ACCMODE) == O_RDONLY,
        "fcntl sets and reads status flags");
  // fdopen hands read_only to the stream, so the fclose below closes the descriptor as well.
  std::FILE* stream = read_only >= 0 ? fdopen(read_only, "r") : nullptr;
  check(stream != nullptr && std::fgetc(stream) == 'h' && std::fclose(stream) == 0, "fdopen");
  // "b" held "old". rename replaces it and "a" must then be missing.
  check(rename("a", "b") == 0 && stat("a", &status) != 0 && errno == ENOENT, "rename replaces a file");
  std::FILE* file = std::fopen("b", "rb");
  char text[8] = {};
  // The read asks for 8 bytes, but the file holds only the 5 bytes of "hello". The zero-filled
  // remainder ends the string for strcmp.
  check(file != nullptr && std::fread(text, 1, sizeof text, file) == 5 && std::strcmp(text, "hello") == 0,
        "the renamed file holds what was written");
  if (file != nullptr) std::fclose(file);
  // 300 characters is longer than the 255-byte name limit of Linux.
  const std::string long_name(300, 'x');
  check(open(long_name.c_str(), O_RDONLY) < 0 && errno == ENAMETOOLONG, "an over-long name gives ENAMETOOLONG");
}

void check_directories() {
  DIR* folder = opendir(".");
  check(folder != nullptr, "opendir");
  if (folder == nullptr) return;
  bool found = false;
  // The loop keeps reading after it removes "b", so the stream must stay usable after an unlink in
  // the same directory.
  while (const dirent* entry = readdir(folder)) {
    if (std::strcmp(entry->d_name, "b") != 0) continue;
    struct stat status {};
    found = fstatat(dirfd(folder), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && status.st_size == 5;
    check(unlinkat(dirfd(folder), entry->d_name, 0) == 0, "unlinkat");
  }
  check(found, "readdir finds a file, fstatat reads it through the directory");
  check(closedir(folder) == 0, "closedir");
  // ENOENT here confirms that unlinkat really removed "b".
  check(unlink("b") != 0 && errno == ENOENT, "the file is gone");
}

void check_clocks() {
  timespec before {};
  timespec after {};
  // tv_sec must be above zero, so a monotonic clock left at zero fails.
  check(clock_gettime(CLOCK_MONOTONIC, &before) == 0 && before.tv_sec > 0, "clock_gettime");
  // 20,000,000 ns is 20 ms, the least that elapsed must reach.
  const timespec pause_for = {0, 20000000};
  check(nanosleep(&pause_for, nullptr) == 0, "nanosleep");
  clock_gettime(CLOCK_MONOTONIC, &after);
  const long long elapsed = (after.tv_sec - before.tv_sec) * 1000000000LL + (after.tv_nsec - before.tv_nsec);
  check(elapsed >= 20000000, "time passes while asleep");
}

}  // namespace

int main(int argc, char** argv) {
  // Expects to be started with exactly one argument, the word "argument".
  check(argc == 2 && std::strcmp(argv[1], "argument") == 0, "main receives its arguments");
  check_process();
  check_atomics();
  check_signals();
  check_files();
  check_directories();
  check_clocks();
  std::printf("%d failed\n", failures);
  // The exit status is the failure count, so 0 means every check passed.
  return failures;
}
