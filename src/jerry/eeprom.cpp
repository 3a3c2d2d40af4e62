// The serial EEPROM (93C46 command set, 16-bit words) and its save file.
#include "jerry/eeprom.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "core/console.h"
#include "jerry/jerry.h"

namespace {

constexpr std::size_t eeprom_bytes = sizeof(eeprom_struct::data);
static_assert(eeprom_bytes == 128);

enum eeprom_fixed_command : uint32_t {
  command_ewen = 0x130,
  command_ewds = 0x100,
  command_wral = 0x110,
};
constexpr uint32_t opcode_read = 0x180;
constexpr uint32_t opcode_write = 0x140;

[[noreturn]] void protocol_violation() { std::exit(-1); }

void decode_command(eeprom_struct* e) {
  const uint32_t word = e->shift;
  const uint32_t a = word & 0x3F;
  if (word == command_ewen) {
    e->state = eeprom_idle;
    e->write_protect = 0;
  } else if (word == command_ewds) {
    e->write_protect |= 1;
    e->state = eeprom_idle;
  } else if (word == command_wral) {
    protocol_violation();
  } else if ((word & ~0x3Fu) == opcode_read) {
    debug_printf("EEP: read initiated from %2.2x of %4.4x\n", a, e->data[a]);
    e->shift = e->data[a];
    e->bit_count = 0;
    e->state = eeprom_read_data;
  } else if ((word & ~0x3Fu) == opcode_write) {
    e->address = a;
    e->shift = 0;
    e->bit_count = 0;
    e->state = eeprom_write_data;
  } else {
    protocol_violation();
  }
}

// The save file's paths live in fixed buffers: the save also runs in a
// signal handler, where nothing may be allocated.
constexpr std::size_t path_capacity = PATH_MAX;
using path_buffer = std::array<char, path_capacity>;
// Temporary files are "<file>." and six letters or digits.
constexpr std::size_t temp_suffix_length = 7;
constexpr char temp_letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t temp_letter_count = sizeof temp_letters - 1;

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

// Follows symbolic links from `file_name` to the file they name, into
// `target`. 0, or the errno of the failure: a link that leads nowhere is
// ENOENT, and the file itself may be missing only when it is no link.
int resolve_links(const char* file_name, path_buffer& target, struct stat& found, bool& exists) {
  if (!copy_path(target, file_name)) return ENAMETOOLONG;
  for (int hops = 0;; ++hops) {
    if (::lstat(target.data(), &found) != 0) {
      exists = false;
      return errno == ENOENT && hops == 0 ? 0 : errno;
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

// Creates a new temporary file beside `target` ("<target>.XXXXXX"), its
// name in `temp`; the descriptor, or -1 with errno set.
int create_temp_file(const char* target, path_buffer& temp, mode_t mode) {
  static std::atomic<uint32_t> counter{0};
  const std::size_t length = std::strlen(target);
  if (length + temp_suffix_length >= temp.size()) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(temp.data(), target, length);
  temp[length] = '.';
  temp[length + temp_suffix_length] = '\0';
  for (int attempt = 0; attempt < 100; ++attempt) {
    struct timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t x = static_cast<uint64_t>(now.tv_nsec) ^ static_cast<uint64_t>(now.tv_sec) << 30 ^
                 static_cast<uint64_t>(::getpid()) << 40 ^ uint64_t{counter.fetch_add(1)} * 0x9E3779B97F4A7C15u;
    for (std::size_t i = 1; i < temp_suffix_length; ++i) {
      temp[length + i] = temp_letters[x % temp_letter_count];
      x /= temp_letter_count;
    }
    const int fd = ::open(temp.data(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Makes the rename durable; a folder that cannot be synced is no failure
// of the save, which has already replaced the file.
void sync_folder(const char* target) {
  path_buffer folder;
  const std::size_t length = folder_length(target);
  if (length == 0) {
    copy_path(folder, ".");
  } else {
    std::memcpy(folder.data(), target, length);
    folder[length] = '\0';
  }
  const int fd = ::open(folder.data(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  eeprom_io.sync(fd);
  eeprom_io.close(fd);
}

// Removes what earlier saves left behind when they were cut short: files
// named like our temporary files beside the target, regular, ours and no
// longer than a save file.
void remove_stale_temp_files(const char* target) {
  const std::string path = target;
  const std::size_t folder_end = folder_length(target);
  const std::string folder = folder_end == 0 ? "." : path.substr(0, folder_end);
  const std::string prefix = path.substr(folder_end) + ".";
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.size() != prefix.size() + temp_suffix_length - 1 || !name.starts_with(prefix)) continue;
    const std::string_view suffix = name.substr(prefix.size());
    if (suffix.find_first_not_of(temp_letters) != std::string_view::npos) continue;
    struct stat st {};
    if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_size <= static_cast<off_t>(eeprom_bytes)) {
      ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
  }
  ::closedir(dir);
}

ssize_t default_write(int fd, const void* data, std::size_t size) { return ::write(fd, data, size); }
int default_sync(int fd) { return ::fsync(fd); }
int default_close(int fd) { return ::close(fd); }
int default_rename(const char* from, const char* to) { return ::rename(from, to); }

}  // namespace

const eeprom_save_io eeprom_default_io = {default_write, default_sync, default_close, default_rename};
eeprom_save_io eeprom_io = eeprom_default_io;

void eeprom_reset(eeprom_struct* e) {
  e->shift = 0;
  e->bit_count = 0;
  e->state = eeprom_command;
}

void eeprom_data_in(eeprom_struct* e, uint32_t bit) {
  if (e->state == eeprom_command || e->state == eeprom_write_data) e->shift = (e->shift & ~1u) | (bit & 1);
}

void eeprom_clock(eeprom_struct* e) {
  // Wide arithmetic: a loaded state block may hold any count.
  const int64_t count = static_cast<int64_t>(e->bit_count) + 1;
  if (count > 16) protocol_violation();
  e->bit_count = static_cast<int32_t>(count);
  if (e->state == eeprom_command && e->bit_count == 9) {
    decode_command(e);
    return;
  }
  if (e->state == eeprom_write_data && e->bit_count == 16) {
    e->data[std::min<uint32_t>(e->address, 63)] = static_cast<uint16_t>(e->shift);
    e->state = eeprom_idle;
    return;
  }
  e->shift <<= 1;
}

uint32_t eeprom_data_out(const eeprom_struct* e) {
  return e->state == eeprom_read_data ? (e->shift >> 16) & 1 : 1;
}

int load_eeprom(const char* file_name, eeprom_file_status* status) {
  status->unreadable_file.clear();
  std::FILE* file = std::fopen(file_name, "rb");
  if (file == nullptr) {
    if (errno != ENOENT) status->unreadable_file = file_name;
    return 0;
  }
  // The words are stored low byte first, as they lie in host memory.
  auto* bytes = reinterpret_cast<uint8_t*>(jerry.cart_eeprom.data);
  const std::size_t got = std::fread(bytes, 1, eeprom_bytes, file);
  if (std::ferror(file)) status->unreadable_file = file_name;
  std::fclose(file);
  return got == eeprom_bytes ? 1 : 0;
}

const char* write_eeprom_file(const char* file_name, const eeprom_file_status& status) {
  // Replace the file a link points to, not the link; and only a regular file.
  path_buffer target;
  struct stat old {};
  bool exists = false;
  if (const int error = resolve_links(file_name, target, old, exists)) return strerrordesc_np(error);
  if (exists && S_ISDIR(old.st_mode)) return strerrordesc_np(EISDIR);
  if (exists && !S_ISREG(old.st_mode)) return "not a regular file";
  if (status.unreadable_file == file_name) return "it could not be read at start-up";
  // A file the user may not write stays as it is.
  if (exists && ::access(target.data(), W_OK) != 0) return strerrordesc_np(errno);

  // The new file gets the old one's mode, or what creating it would give.
  path_buffer temp;
  const int fd = create_temp_file(target.data(), temp, exists ? 0600 : 0666);
  if (fd < 0) return strerrordesc_np(errno);
  int error = exists && ::fchmod(fd, old.st_mode & 07777) != 0 ? errno : 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(jerry.cart_eeprom.data);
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
  if (error != 0) {
    ::unlink(temp.data());
    return strerrordesc_np(error);
  }
  sync_folder(target.data());
  return nullptr;
}

int save_eeprom(const char* file_name, const eeprom_file_status& status, const char** failure) {
  const char* reason = write_eeprom_file(file_name, status);
  if (failure != nullptr) *failure = reason;
  if (reason != nullptr) return 0;
  path_buffer target;
  struct stat found {};
  bool exists = false;
  if (resolve_links(file_name, target, found, exists) == 0) remove_stale_temp_files(target.data());
  return 1;
}
