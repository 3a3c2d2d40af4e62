// The serial EEPROM (93C46 command set, 16-bit words) and its save file.
#include "jerry/eeprom.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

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

// The folder part of a path, with its separator ("" for a bare name).
std::string folder_of(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Mode for the new file: the old file's, or what creating it would give.
mode_t new_file_mode(const char* file_name) {
  struct stat old {};
  if (::stat(file_name, &old) == 0) return old.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Makes the rename durable; a folder that cannot be synced is no failure
// of the save, which has already replaced the file.
void sync_folder(const std::string& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  eeprom_io.sync(fd);
  ::close(fd);
}

std::size_t default_write(const void* data, std::size_t size, std::size_t count, std::FILE* file) {
  return std::fwrite(data, size, count, file);
}
int default_flush(std::FILE* file) { return std::fflush(file); }
int default_sync(int fd) { return ::fsync(fd); }
int default_close(std::FILE* file) { return std::fclose(file); }
int default_rename(const char* from, const char* to) { return std::rename(from, to); }

}  // namespace

const eeprom_save_io eeprom_default_io = {default_write, default_flush, default_sync, default_close,
                                          default_rename};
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

// Writes a complete new file beside the old one and renames it over it, so
// the old contents survive any failure.
int save_eeprom(const char* file_name, const eeprom_file_status& status) {
  if (status.unreadable_file == file_name) return 0;

  // Replace the file a link points to, not the link.
  std::string target = file_name;
  struct stat link {};
  if (::lstat(file_name, &link) == 0 && S_ISLNK(link.st_mode)) {
    char* resolved = ::realpath(file_name, nullptr);
    if (resolved == nullptr) return 0;
    target = resolved;
    std::free(resolved);
  }
  // A file the user may not write stays as it is.
  if (::access(target.c_str(), F_OK) == 0 && ::access(target.c_str(), W_OK) != 0) return 0;

  std::string temp_name = target + ".XXXXXX";
  const int fd = ::mkstemp(temp_name.data());
  if (fd < 0) return 0;
  std::FILE* file = ::fdopen(fd, "wb");
  if (file == nullptr) {
    ::close(fd);
    ::unlink(temp_name.c_str());
    return 0;
  }

  bool ok = ::fchmod(fd, new_file_mode(target.c_str())) == 0;
  ok = ok && eeprom_io.write(jerry.cart_eeprom.data, 1, eeprom_bytes, file) == eeprom_bytes;
  ok = ok && eeprom_io.flush(file) == 0;
  ok = ok && eeprom_io.sync(fd) == 0;
  // The stream is gone after close, whatever close reports.
  const bool closed = eeprom_io.close(file) == 0;
  ok = ok && closed;
  ok = ok && eeprom_io.rename(temp_name.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temp_name.c_str());
    return 0;
  }
  sync_folder(folder_of(target));
  return 1;
}
