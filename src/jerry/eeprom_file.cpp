// The cartridge EEPROM's save file.
#include "jerry/eeprom_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/console.h"

namespace {

constexpr std::size_t eeprom_bytes = sizeof(eeprom_struct::data);
static_assert(eeprom_bytes == 128);

// The save file's paths live in fixed buffers: the save also runs in a
// signal handler, where nothing may be allocated.
constexpr std::size_t path_capacity = PATH_MAX;
using path_buffer = std::array<char, path_capacity>;

// Temporary files are "<file>.vlx-tmp-<process id>-" and six letters or
// digits: a name no user file has, and the process that owns it.
constexpr std::string_view temp_marker = ".vlx-tmp-";
constexpr std::size_t temp_random_length = 6;
constexpr char temp_letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t temp_letter_count = sizeof temp_letters - 1;
constexpr std::size_t max_pid_digits = 10;

bool copy_path(path_buffer& to, const char* from) {
  const std::size_t length = std::strlen(from);
  if (length >= to.size()) return false;
  std::memcpy(to.data(), from, length + 1);
  return true;
}

// Length of the folder part of a path, with its separator (0 for a bare name).
std::size_t folder_length(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash == nullptr ? 0 : static_cast<std::size_t>(slash - path) + 1;
}

// The folder part of a path, with its separator ("." for a bare name).
void folder_of(const char* path, path_buffer& folder) {
  const std::size_t length = folder_length(path);
  if (length == 0) {
    copy_path(folder, ".");
  } else {
    std::memcpy(folder.data(), path, length);
    folder[length] = '\0';
  }
}

// Follows symbolic links from `file_name` to the file they name, into
// `target`. 0, or the errno of the failure. The file may be missing, also
// behind a link (it is made where the link says, as an editor would).
int resolve_links(const char* file_name, path_buffer& target, struct stat& found, bool& exists) {
  if (!copy_path(target, file_name)) return ENAMETOOLONG;
  for (int hops = 0;; ++hops) {
    if (::lstat(target.data(), &found) != 0) {
      exists = false;
      return errno == ENOENT ? 0 : errno;
    }
    exists = true;
    if (!S_ISLNK(found.st_mode)) return 0;
    if (hops == 40) return ELOOP;
    path_buffer link;
    const ssize_t n = ::readlink(target.data(), link.data(), link.size() - 1);
    if (n < 0) return errno;
    link[static_cast<std::size_t>(n)] = '\0';
    const std::size_t keep = link[0] == '/' ? 0 : folder_length(target.data());
    if (keep + static_cast<std::size_t>(n) >= target.size()) return ENAMETOOLONG;
    std::memcpy(target.data() + keep, link.data(), static_cast<std::size_t>(n) + 1);
  }
}

// Decimal digits of `value` at `out`; their count.
std::size_t put_decimal(char* out, uint32_t value) {
  char digits[max_pid_digits];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (std::size_t i = 0; i < count; ++i) out[i] = digits[count - 1 - i];
  return count;
}

// Creates a new temporary file beside `target`, its name in `temp`; the
// descriptor, or -1 with errno set.
int create_temp_file(const char* target, path_buffer& temp, mode_t mode) {
  static std::atomic<uint32_t> counter{0};
  const std::size_t length = std::strlen(target);
  if (length + temp_marker.size() + max_pid_digits + 1 + temp_random_length >= temp.size()) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::size_t end = length;
  std::memcpy(temp.data(), target, length);
  std::memcpy(temp.data() + end, temp_marker.data(), temp_marker.size());
  end += temp_marker.size();
  end += put_decimal(temp.data() + end, static_cast<uint32_t>(::getpid()));
  temp[end++] = '-';
  temp[end + temp_random_length] = '\0';
  for (int attempt = 0; attempt < 100; ++attempt) {
    struct timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t x = static_cast<uint64_t>(now.tv_nsec) ^ static_cast<uint64_t>(now.tv_sec) << 30 ^
                 uint64_t{counter.fetch_add(1)} * 0x9E3779B97F4A7C15u;
    for (std::size_t i = 0; i < temp_random_length; ++i) {
      temp[end + i] = temp_letters[x % temp_letter_count];
      x /= temp_letter_count;
    }
    const int fd = ::open(temp.data(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Whether `fd` and `other` are the same file, still named `name`.
bool same_named_file(int fd, int other, const char* name) {
  struct stat a {};
  struct stat b {};
  struct stat named {};
  return ::fstat(fd, &a) == 0 && ::fstat(other, &b) == 0 && ::lstat(name, &named) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino && a.st_dev == named.st_dev && a.st_ino == named.st_ino;
}

// Creates the temporary file and takes its lock, which shows the sweep of
// other saves that the file is being written: held on a descriptor of its
// own until the rename, so that closing the written one keeps it. A sweep
// may have taken the new file between its creation and the lock: then it is
// gone and another is made. The descriptor to write, or -1 with errno set;
// `lock` receives the lock's descriptor, or -1 when no lock could be taken
// (the sweep then goes by the process id alone).
int create_locked_temp_file(const char* target, path_buffer& temp, mode_t mode, int& lock) {
  for (int attempt = 0;; ++attempt) {
    const int fd = create_temp_file(target, temp, mode);
    if (fd < 0) return fd;
    lock = ::open(temp.data(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (lock < 0) return fd;
    if (::flock(lock, LOCK_EX | LOCK_NB) == 0 && same_named_file(fd, lock, temp.data())) return fd;
    ::close(lock);
    ::close(fd);
    lock = -1;
    if (attempt == 10) {
      errno = EAGAIN;
      return -1;
    }
  }
}

// The new file takes the old one's owner where the process may give it, and
// its mode (after the owner, which may clear set-id bits).
int keep_owner_and_mode(int fd, const struct stat& old) {
  if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) static_cast<void>(::fchown(fd, static_cast<uid_t>(-1), old.st_gid));
  }
  return ::fchmod(fd, old.st_mode & 07777) == 0 ? 0 : errno;
}

// Makes the rename durable; a folder that cannot be synced is no failure
// of the save, which has already replaced the file.
void sync_folder(const char* target) {
  path_buffer folder;
  folder_of(target, folder);
  const int fd = ::open(folder.data(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  eeprom_io.sync(fd);
  eeprom_io.close(fd);
}

// The process that made a temporary file of `target` named `name`, or 0
// when the name is no temporary file's.
pid_t temp_file_owner(std::string_view name, std::string_view target) {
  if (!name.starts_with(target)) return 0;
  name.remove_prefix(target.size());
  if (!name.starts_with(temp_marker)) return 0;
  name.remove_prefix(temp_marker.size());
  const std::size_t dash = name.find('-');
  if (dash == 0 || dash > max_pid_digits || dash == std::string_view::npos) return 0;
  uint64_t pid = 0;
  for (char c : name.substr(0, dash)) {
    if (c < '0' || c > '9') return 0;
    pid = pid * 10 + static_cast<uint64_t>(c - '0');
  }
  const std::string_view random = name.substr(dash + 1);
  if (random.size() != temp_random_length || random.find_first_not_of(temp_letters) != std::string_view::npos) return 0;
  return pid == 0 || pid > INT32_MAX ? 0 : static_cast<pid_t>(pid);
}

// Removes what saves cut short left beside the target: temporary files of
// ours (by name, owner, kind and size) that no save holds locked, whose
// process is this one, which saves one at a time, or has ended. A temporary
// file that another running process may still be writing stays, also when
// its process id is one of another pid namespace or machine.
void remove_stale_temp_files(const char* target) {
  const std::string path = target;
  const std::size_t folder_end = folder_length(target);
  const std::string folder = folder_end == 0 ? "." : path.substr(0, folder_end);
  const std::string base = path.substr(folder_end);
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    const pid_t owner = temp_file_owner(entry->d_name, base);
    if (owner == 0) continue;
    if (owner != ::getpid() && !(::kill(owner, 0) != 0 && errno == ESRCH)) continue;
    struct stat st {};
    if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_size > static_cast<off_t>(eeprom_bytes)) continue;
    // Its writer is gone only when its lock can be taken; the lock is held
    // while the name is removed, so a writer that locks it later sees that.
    const std::string name = folder + (folder_end == 0 ? "/" : "") + entry->d_name;
    const int lock = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (lock < 0) continue;
    struct stat locked {};
    if (::flock(lock, LOCK_EX | LOCK_NB) == 0 && ::fstat(lock, &locked) == 0 && locked.st_dev == st.st_dev &&
        locked.st_ino == st.st_ino) {
      ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::close(lock);
  }
  ::closedir(dir);
}

// Why the load leaves a file alone.
std::string load_failure(const char* file_name, const char* reason) {
  return std::string("Couldn't load EEPROM state from ") + file_name + "! (" + reason + ")\n";
}

// A missing file is made by the save, in the folder a link names if it is
// one: a folder that is not there is said now, not only when the save fails.
void warn_if_unsaveable(const char* file_name) {
  path_buffer target;
  struct stat found {};
  bool exists = false;
  if (resolve_links(file_name, target, found, exists) != 0 || exists) return;
  path_buffer folder;
  folder_of(target.data(), folder);
  if (::stat(folder.data(), &found) == 0 && S_ISDIR(found.st_mode)) return;
  std::string text = std::string("EEPROM state can't be saved to ") + file_name + "! (";
  if (std::strcmp(file_name, target.data()) != 0) {
    text += std::string("it links to ") + target.data() + ", whose folder is not there)\n";
  } else {
    text += "its folder is not there)\n";
  }
  print_message(text.c_str());
}

ssize_t default_write(int fd, const void* data, std::size_t size) { return ::write(fd, data, size); }
int default_sync(int fd) { return ::fsync(fd); }
int default_close(int fd) { return ::close(fd); }
int default_rename(const char* from, const char* to) { return ::rename(from, to); }

}  // namespace

const eeprom_save_io eeprom_default_io = {default_write, default_sync, default_close, default_rename};
eeprom_save_io eeprom_io = eeprom_default_io;

int load_eeprom(const char* file_name, eeprom_struct* eeprom, eeprom_file_status* status) {
  status->unreadable = false;
  // Only a regular file is opened; the descriptor is checked again, in case
  // the name changed hands in between.
  struct stat found {};
  const char* reason = nullptr;
  int fd = -1;
  if (::stat(file_name, &found) != 0) {
    if (errno == ENOENT) {
      warn_if_unsaveable(file_name);
      return 0;
    }
    reason = strerrordesc_np(errno);
  } else if (S_ISDIR(found.st_mode)) {
    reason = strerrordesc_np(EISDIR);
  } else if (!S_ISREG(found.st_mode)) {
    reason = "not a regular file";
  } else if ((fd = ::open(file_name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)) < 0) {
    reason = strerrordesc_np(errno);
  } else if (::fstat(fd, &found) != 0 || !S_ISREG(found.st_mode)) {
    reason = "not a regular file";
  }
  // The words are stored low byte first, as they lie in host memory.
  auto* bytes = reinterpret_cast<uint8_t*>(eeprom->data);
  std::size_t got = 0;
  while (reason == nullptr && got < eeprom_bytes) {
    const ssize_t n = ::read(fd, bytes + got, eeprom_bytes - got);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      reason = strerrordesc_np(errno);
    }
  }
  if (fd >= 0) ::close(fd);
  if (reason != nullptr) {
    status->unreadable = true;
    print_message(load_failure(file_name, reason).c_str());
  }
  return got == eeprom_bytes ? 1 : 0;
}

const char* write_eeprom_file(const char* file_name, const eeprom_struct* eeprom, const eeprom_file_status& status) {
  // Replace the file a link points to, not the link; and only a regular file.
  path_buffer target;
  struct stat old {};
  bool exists = false;
  if (const int error = resolve_links(file_name, target, old, exists)) return strerrordesc_np(error);
  if (exists && S_ISDIR(old.st_mode)) return strerrordesc_np(EISDIR);
  if (exists && !S_ISREG(old.st_mode)) return "not a regular file";
  if (status.unreadable) return "it could not be read at start-up";
  // A file the user may not write stays as it is.
  if (exists && ::access(target.data(), W_OK) != 0) return strerrordesc_np(errno);

  // The new file gets the old one's mode, or what creating it would give.
  path_buffer temp;
  int lock = -1;
  const int fd = create_locked_temp_file(target.data(), temp, exists ? 0600 : 0666, lock);
  if (fd < 0) return strerrordesc_np(errno);
  int error = exists ? keep_owner_and_mode(fd, old) : 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(eeprom->data);
  for (std::size_t done = 0; error == 0 && done < eeprom_bytes;) {
    const ssize_t n = eeprom_io.write(fd, bytes + done, eeprom_bytes - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n == 0 || errno != EINTR) {
      error = n == 0 ? EIO : errno;
    }
  }
  if (error == 0 && eeprom_io.sync(fd) != 0) error = errno;
  // The descriptor is gone after close, whatever close reports.
  if (eeprom_io.close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && eeprom_io.rename(temp.data(), target.data()) != 0) error = errno;
  if (error != 0) ::unlink(temp.data());
  if (lock >= 0) ::close(lock);
  if (error != 0) return strerrordesc_np(error);
  sync_folder(target.data());
  return nullptr;
}

int save_eeprom(const char* file_name, const eeprom_struct* eeprom, const eeprom_file_status& status,
                const char** failure) {
  const char* reason = write_eeprom_file(file_name, eeprom, status);
  if (failure != nullptr) *failure = reason;
  if (reason != nullptr) return 0;
  path_buffer target;
  struct stat found {};
  bool exists = false;
  if (resolve_links(file_name, target, found, exists) == 0) remove_stale_temp_files(target.data());
  return 1;
}
