// What newlib, libstdc++ and the emulator ask of the operating system on the
// handheld, one kernel call each (the old ABI of the stock firmware's Linux
// 2.4). The program sees newlib's flags, records and error numbers; they are
// translated to the kernel's here.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <span>

#include "platform/firmware/linux_calls.h"

using linux_abi::call;
using linux_abi::checked;
using linux_abi::kernel_sa_restorer;
using linux_abi::kernel_sigaction;
using linux_abi::system_call;

namespace {

struct value_pair {
  long newlib;
  long kernel;
};

// Error numbers above 34, where the two part ways (1 to 34 agree).
constexpr value_pair error_numbers[] = {
    {EDEADLK, 35},   {ENAMETOOLONG, 36}, {ENOLCK, 37},    {ENOSYS, 38},    {ENOTEMPTY, 39},
    {ELOOP, 40},     {ENODATA, 61},      {EOVERFLOW, 75}, {EILSEQ, 84},    {EOPNOTSUPP, 95},
    {ETIMEDOUT, 110}, {ESTALE, 116},     {EDQUOT, 122},   {ECANCELED, 125},
};

constexpr value_pair open_flags[] = {
    {O_WRONLY, 01},        {O_RDWR, 02},          {O_CREAT, 0100},     {O_EXCL, 0200},
    {O_NOCTTY, 0400},      {O_TRUNC, 01000},      {O_APPEND, 02000},   {O_NONBLOCK, 04000},
    {O_DIRECTORY, 040000}, {O_NOFOLLOW, 0100000}, {O_CLOEXEC, 02000000},
    {O_BINARY, 0},  // stdio's "b": the same on Linux
};

constexpr value_pair action_flags[] = {{SA_NOCLDSTOP, 1}, {SA_RESTART, 0x10000000}};

constexpr value_pair mask_changes[] = {{SIG_BLOCK, 0}, {SIG_UNBLOCK, 1}, {SIG_SETMASK, 2}};

// Signals that newlib and the kernel number alike; the others are refused.
constexpr bool shared_signal_number(int signal) {
  return (signal >= 1 && signal <= 6) || signal == 8 || signal == 9 || signal == 11 || (signal >= 13 && signal <= 15);
}

// Flag words translate bit group by bit group; a bit with no counterpart
// fails the call (-1).
long translate_flags(long flags, std::span<const value_pair> table, bool to_kernel) {
  long out = 0;
  for (const value_pair& pair : table) {
    const long from = to_kernel ? pair.newlib : pair.kernel;
    if ((flags & from) == from) {
      flags &= ~from;
      out |= to_kernel ? pair.kernel : pair.newlib;
    }
  }
  return flags == 0 ? out : -1;
}

// A value that names one choice; -1 when the kernel has none.
long translate_value(long value, std::span<const value_pair> table) {
  for (const value_pair& pair : table) {
    if (pair.newlib == value) return pair.kernel;
  }
  return -1;
}

int newlib_error(long kernel_error) {
  if (kernel_error <= ERANGE) return static_cast<int>(kernel_error);
  for (const value_pair& pair : error_numbers) {
    if (pair.kernel == kernel_error) return static_cast<int>(pair.newlib);
  }
  return EIO;  // none that a program on the handheld meets
}

long fail(int error) {
  errno = error;
  return -1;
}


// The kernel's struct stat (stat, lstat and fstat; the same in both ABIs).
struct kernel_stat {
  uint32_t dev;
  uint32_t ino;
  uint16_t mode;
  uint16_t nlink;
  uint16_t uid;
  uint16_t gid;
  uint32_t rdev;
  uint32_t size;
  uint32_t blksize;
  uint32_t blocks;
  uint32_t atime, atime_nsec, mtime, mtime_nsec, ctime, ctime_nsec;
  uint32_t unused[2];
};
static_assert(sizeof(kernel_stat) == 64);

int stat_result(long result, const kernel_stat& k, struct stat* out) {
  if (linux_abi::failed(result)) return static_cast<int>(checked(result));
  *out = {};
  out->st_dev = static_cast<dev_t>(k.dev);
  out->st_ino = static_cast<ino_t>(k.ino);
  out->st_mode = k.mode;  // file types and permission bits are numbered alike
  out->st_nlink = k.nlink;
  out->st_uid = k.uid;
  out->st_gid = k.gid;
  out->st_rdev = static_cast<dev_t>(k.rdev);
  out->st_size = static_cast<off_t>(k.size);
  out->st_blksize = static_cast<blksize_t>(k.blksize);
  out->st_blocks = static_cast<blkcnt_t>(k.blocks);
  out->st_atim = {k.atime, static_cast<long>(k.atime_nsec)};
  out->st_mtim = {k.mtime, static_cast<long>(k.mtime_nsec)};
  out->st_ctim = {k.ctime, static_cast<long>(k.ctime_nsec)};
  return 0;
}

// The kernel's struct timeval and struct timespec: two 32-bit words.
struct kernel_time {
  long seconds;
  long fraction;
};

kernel_time kernel_timespec(const struct timespec& t) { return {static_cast<long>(t.tv_sec), t.tv_nsec}; }

// newlib's sets hold signal n at bit n, the kernel's at bit n - 1.
uint32_t kernel_signal_set(sigset_t set) { return static_cast<uint32_t>(set) >> 1; }
sigset_t newlib_signal_set(uint32_t set) { return static_cast<sigset_t>(set << 1); }

// newlib's owner ids are 16 bits wide, the kernel's 32; -1 keeps the owner.
template <typename Id>
long kernel_id(Id id) {
  return id == static_cast<Id>(-1) ? -1 : static_cast<long>(id);
}

uintptr_t program_break = 0;

}  // namespace

long linux_abi::checked(long result) { return failed(result) ? fail(newlib_error(-result)) : result; }

extern "C" {

// ---- What newlib's C library calls ----

int _open(const char* path, int flags, int mode) {
  const long kernel_flags = translate_flags(flags, open_flags, true);
  return static_cast<int>(kernel_flags < 0 ? fail(EINVAL) : checked(system_call<call::open>(path, kernel_flags, mode)));
}
int _close(int fd) { return static_cast<int>(checked(system_call<call::close>(fd))); }
int _read(int fd, void* data, size_t size) { return static_cast<int>(checked(system_call<call::read>(fd, data, size))); }
int _write(int fd, const void* data, size_t size) { return static_cast<int>(checked(system_call<call::write>(fd, data, size))); }
off_t _lseek(int fd, off_t offset, int whence) { return checked(system_call<call::lseek>(fd, offset, whence)); }
int _unlink(const char* path) { return static_cast<int>(checked(system_call<call::unlink>(path))); }
int _getpid() { return static_cast<int>(system_call<call::getpid>()); }
void _exit(int status) {
  system_call<call::exit>(status);
  __builtin_unreachable();
}

// Descriptor flags (FD_CLOEXEC) are numbered alike, status flags apart;
// the kernel's status flags that newlib has no name for are left out.
int _fcntl(int fd, int command, int argument) {
  if (command == F_GETFD || command == F_SETFD) return static_cast<int>(checked(system_call<call::fcntl>(fd, command, argument)));
  if (command == F_SETFL) {
    const long flags = translate_flags(argument, open_flags, true);
    return static_cast<int>(flags < 0 ? fail(EINVAL) : checked(system_call<call::fcntl>(fd, F_SETFL, flags)));
  }
  if (command != F_GETFL) return static_cast<int>(fail(EINVAL));
  long known = 0;
  for (const value_pair& pair : open_flags) known |= pair.kernel;
  const long flags = checked(system_call<call::fcntl>(fd, F_GETFL));
  return static_cast<int>(flags < 0 ? -1 : translate_flags(flags & known, open_flags, false));
}

// newlib's own fcntl answers ENOSYS.
int fcntl(int fd, int command, ...) {
  va_list arguments;
  va_start(arguments, command);
  const int argument = va_arg(arguments, int);
  va_end(arguments);
  return _fcntl(fd, command, argument);
}

int _kill(int pid, int signal) {
  if (signal != 0 && !shared_signal_number(signal)) return static_cast<int>(fail(EINVAL));
  return static_cast<int>(checked(system_call<call::kill>(pid, signal)));
}

int _fstat(int fd, struct stat* out) {
  kernel_stat k;
  return stat_result(system_call<call::fstat>(fd, &k), k, out);
}
int _stat(const char* path, struct stat* out) {
  kernel_stat k;
  return stat_result(system_call<call::stat>(path, &k), k, out);
}

// A terminal answers the request for its settings (TCGETS).
int _isatty(int fd) {
  uint32_t settings[16];
  return checked(system_call<call::ioctl>(fd, 0x5401, settings)) < 0 ? 0 : 1;
}

int _gettimeofday(struct timeval* now, void*) {
  kernel_time k;
  if (checked(system_call<call::gettimeofday>(&k, nullptr)) < 0) return -1;
  *now = {k.seconds, k.fraction};
  return 0;
}

// The heap grows through brk, which answers the break it set.
void* _sbrk(ptrdiff_t increment) {
  if (program_break == 0) program_break = static_cast<uintptr_t>(system_call<call::brk>(0));
  const uintptr_t wanted = program_break + static_cast<uintptr_t>(increment);
  if (static_cast<uintptr_t>(system_call<call::brk>(wanted)) != wanted) {
    errno = ENOMEM;
    return reinterpret_cast<void*>(-1);
  }
  const uintptr_t previous = program_break;
  program_break = wanted;
  return reinterpret_cast<void*>(previous);
}

// ---- POSIX calls newlib leaves to the system ----

int lstat(const char* path, struct stat* out) {
  kernel_stat k;
  return stat_result(system_call<call::lstat>(path, &k), k, out);
}
int access(const char* path, int mode) { return static_cast<int>(checked(system_call<call::access>(path, mode))); }
ssize_t readlink(const char* path, char* buffer, size_t size) { return checked(system_call<call::readlink>(path, buffer, size)); }
int rename(const char* from, const char* to) { return static_cast<int>(checked(system_call<call::rename>(from, to))); }
int fsync(int fd) { return static_cast<int>(checked(system_call<call::fsync>(fd))); }
int fchmod(int fd, mode_t mode) { return static_cast<int>(checked(system_call<call::fchmod>(fd, mode))); }
int fchown(int fd, uid_t owner, gid_t group) {
  return static_cast<int>(checked(system_call<call::fchown32>(fd, kernel_id(owner), kernel_id(group))));
}
uid_t geteuid() { return static_cast<uid_t>(system_call<call::geteuid32>()); }
gid_t getegid() { return static_cast<gid_t>(system_call<call::getegid32>()); }
unsigned alarm(unsigned seconds) { return static_cast<unsigned>(system_call<call::alarm>(seconds)); }
int pause() { return static_cast<int>(checked(system_call<call::pause>())); }

// The kernel's record: the interval, then the value, each a kernel_time.
int setitimer(int which, const struct itimerval* value, struct itimerval* previous) {
  const kernel_time wanted[2] = {{static_cast<long>(value->it_interval.tv_sec), value->it_interval.tv_usec},
                                 {static_cast<long>(value->it_value.tv_sec), value->it_value.tv_usec}};
  kernel_time old[2] = {};
  const long result = checked(system_call<call::setitimer>(which, wanted, old));
  if (result == 0 && previous != nullptr) {
    previous->it_interval = {old[0].seconds, old[0].fraction};
    previous->it_value = {old[1].seconds, old[1].fraction};
  }
  return static_cast<int>(result);
}

// The operations (LOCK_SH, LOCK_EX, LOCK_NB, LOCK_UN) are numbered alike.
int flock(int fd, int operation) { return static_cast<int>(checked(system_call<call::flock>(fd, operation))); }

int nanosleep(const struct timespec* wanted, struct timespec* left) {
  const kernel_time k = kernel_timespec(*wanted);
  kernel_time rest{};
  const long result = checked(system_call<call::nanosleep>(&k, &rest));
  if (left != nullptr) *left = {rest.seconds, rest.fraction};
  return static_cast<int>(result);
}

// A signal handler ends the kernel's sleep early (Linux 2.4 never restarts
// it): the rest is slept again.
unsigned sleep(unsigned seconds) {
  struct timespec wanted = {seconds, 0};
  struct timespec left = {0, 0};
  while (nanosleep(&wanted, &left) != 0) {
    if (errno != EINTR) return static_cast<unsigned>(left.tv_sec);
    wanted = left;
  }
  return 0;
}

// Linux 2.4 has no clock_gettime: every clock is the time of day there.
int clock_gettime(clockid_t, struct timespec* now) {
  struct timeval t;
  if (_gettimeofday(&t, nullptr) < 0) return -1;
  *now = {t.tv_sec, t.tv_usec * 1000};
  return 0;
}

// The offset is a multiple of the page size; mmap2 counts it in pages.
void* mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset) {
  const uint32_t bytes = static_cast<uint32_t>(offset);
  if (bytes % 4096 != 0) return reinterpret_cast<void*>(fail(EINVAL));
  return reinterpret_cast<void*>(checked(system_call<call::mmap2>(address, length, protection, flags, fd, bytes / 4096)));
}
int munmap(void* address, size_t length) { return static_cast<int>(checked(system_call<call::munmap>(address, length))); }

int ioctl(int fd, unsigned long request, ...) {
  va_list arguments;
  va_start(arguments, request);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  return static_cast<int>(checked(system_call<call::ioctl>(fd, request, argument)));
}

int sigaction(int signal, const struct sigaction* action, struct sigaction* previous) {
  if (!shared_signal_number(signal)) return static_cast<int>(fail(EINVAL));
  kernel_sigaction wanted{};
  if (action != nullptr) {
    const long flags = translate_flags(action->sa_flags, action_flags, true);
    if (flags < 0) return static_cast<int>(fail(EINVAL));
    wanted = {action->sa_handler, static_cast<unsigned long>(flags) | kernel_sa_restorer, vlx_signal_return,
              {kernel_signal_set(action->sa_mask), 0}};
  }
  kernel_sigaction old{};
  const long result = checked(system_call<call::rt_sigaction>(signal, action != nullptr ? &wanted : nullptr, &old, 8));
  if (result == 0 && previous != nullptr) {
    previous->sa_handler = old.handler;
    previous->sa_mask = newlib_signal_set(old.mask[0]);
    previous->sa_flags = static_cast<int>(translate_flags(static_cast<long>(old.flags & ~kernel_sa_restorer),
                                                          action_flags, false));
  }
  return static_cast<int>(result);
}

int sigprocmask(int how, const sigset_t* set, sigset_t* previous) {
  const long change = translate_value(how, mask_changes);
  if (change < 0) return static_cast<int>(fail(EINVAL));
  const uint32_t wanted[2] = {set != nullptr ? kernel_signal_set(*set) : 0, 0};
  uint32_t old[2] = {0, 0};
  const long result = checked(system_call<call::rt_sigprocmask>(change, set != nullptr ? wanted : nullptr, old, 8));
  if (result == 0 && previous != nullptr) *previous = newlib_signal_set(old[0]);
  return static_cast<int>(result);
}
// One thread: the thread's mask is the process's.
int pthread_sigmask(int how, const sigset_t* set, sigset_t* previous) {
  return sigprocmask(how, set, previous) == 0 ? 0 : errno;
}

// Linux 2.4 has no getrandom: the bytes come from its random device.
int getentropy(void* buffer, size_t size) {
  if (size > 256) return static_cast<int>(fail(EIO));
  const int fd = _open("/dev/urandom", O_RDONLY, 0);
  if (fd < 0) return -1;
  const long got = _read(fd, buffer, size);
  _close(fd);
  return got == static_cast<long>(size) ? 0 : static_cast<int>(fail(EIO));
}

// ---- GNU extensions ----

const char* strerrordesc_np(int error) { return strerror(error); }

}  // extern "C"
