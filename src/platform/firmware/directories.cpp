// Directories on the handheld's kernel: reading through getdents64, and the
// calls relative to an open directory, which Linux 2.4 lacks, made from the
// directory's path. No allocation: the EEPROM save also runs in a signal
// handler, which may interrupt a scan of the main thread's.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdint>

#include "platform/firmware/linux_calls.h"

using linux_abi::call;
using linux_abi::system_call;

struct vlx_directory {
  std::atomic<bool> in_use{false};
  int fd = -1;
  std::array<char, PATH_MAX> path{};
  std::array<char, 2048> records{};  // as getdents64 fills them
  long filled = 0;
  long next = 0;
  struct dirent entry {};
};

namespace {

// A scan of the main thread's and one of a signal handler's.
std::array<vlx_directory, 2> directories;

// The header of one getdents64 record; the name follows it.
struct kernel_dirent64 {
  uint64_t ino;
  int64_t off;
  uint16_t reclen;
  uint8_t type;
};
constexpr std::size_t name_offset = 19;

// `name` relative to the open directory `fd`, as a path in `out`.
bool path_at(int fd, const char* name, std::array<char, PATH_MAX>& out) {
  const char* folder = nullptr;
  if (fd != AT_FDCWD && name[0] != '/') {
    for (const vlx_directory& d : directories) {
      if (d.in_use.load() && d.fd == fd) folder = d.path.data();
    }
    if (folder == nullptr) {
      errno = EBADF;
      return false;
    }
  }
  const std::size_t folder_length = folder == nullptr ? 0 : strlen(folder);
  const std::size_t name_length = strlen(name);
  if (folder_length + 1 + name_length >= out.size()) {
    errno = ENAMETOOLONG;
    return false;
  }
  char* end = out.data();
  if (folder != nullptr) {
    end = static_cast<char*>(memcpy(end, folder, folder_length)) + folder_length;
    *end++ = '/';
  }
  memcpy(end, name, name_length + 1);
  return true;
}

}  // namespace

extern "C" {

DIR* opendir(const char* path) {
  const std::size_t length = strlen(path);
  if (length >= PATH_MAX) {
    errno = ENAMETOOLONG;
    return nullptr;
  }
  for (vlx_directory& d : directories) {
    if (d.in_use.exchange(true)) continue;
    d.fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d.fd < 0) {
      d.in_use = false;
      return nullptr;
    }
    memcpy(d.path.data(), path, length + 1);
    d.filled = d.next = 0;
    return &d;
  }
  errno = EMFILE;
  return nullptr;
}

struct dirent* readdir(DIR* d) {
  if (d->next >= d->filled) {
    const long got = linux_abi::checked(system_call<call::getdents64>(d->fd, d->records.data(), d->records.size()));
    if (got <= 0) return nullptr;
    d->filled = got;
    d->next = 0;
  }
  const char* record = d->records.data() + d->next;
  kernel_dirent64 header;
  memcpy(&header, record, sizeof header);
  d->next += header.reclen;
  d->entry.d_ino = static_cast<ino_t>(header.ino);
  d->entry.d_type = header.type;
  const std::size_t name_length = strnlen(record + name_offset, sizeof d->entry.d_name - 1);
  memcpy(d->entry.d_name, record + name_offset, name_length);
  d->entry.d_name[name_length] = '\0';
  return &d->entry;
}

int closedir(DIR* d) {
  const int result = close(d->fd);
  d->fd = -1;
  d->in_use = false;
  return result;
}

int dirfd(DIR* d) { return d->fd; }

int fstatat(int fd, const char* name, struct stat* out, int flags) {
  std::array<char, PATH_MAX> path;
  if (!path_at(fd, name, path)) return -1;
  return (flags & AT_SYMLINK_NOFOLLOW) != 0 ? lstat(path.data(), out) : stat(path.data(), out);
}

int unlinkat(int fd, const char* name, int flags) {
  std::array<char, PATH_MAX> path;
  if (flags != 0) {
    errno = EINVAL;
    return -1;
  }
  return path_at(fd, name, path) ? unlink(path.data()) : -1;
}

}  // extern "C"
