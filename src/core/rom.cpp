#include "core/rom.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/memory.h"
#include "jerry/eeprom_file.h"
#include "jerry/jerry.h"

namespace {

// Opens the image for reading, only when it is a regular file: a named pipe
// or a device in its place must not block or feed the start.
std::FILE* open_image(const char* name) {
  struct stat found {};
  if (::stat(name, &found) != 0 || !S_ISREG(found.st_mode)) return nullptr;
  const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return nullptr;
  std::FILE* file = nullptr;
  if (::fstat(fd, &found) == 0 && S_ISREG(found.st_mode) && ::fcntl(fd, F_SETFL, 0) == 0) file = ::fdopen(fd, "r");
  if (file == nullptr) ::close(fd);
  return file;
}

}  // namespace

int load_rom(eeprom_file_status* eeprom_status) {
  std::FILE* file = open_image(rom_file_name);
  if (file == nullptr) {
    std::printf("Couldn't open rom %s for reading!\n", rom_file_name);
    std::fflush(stdout);
    std::exit(-1);
  }
  // The file stays open for the rest of the run.
  const std::size_t items = std::fread(jaguar_rom, 2, rom_image_size / 2, file);
  if (items == 0) {
    std::printf("Error reading from ROM %s!\n", rom_file_name);
    std::fflush(stdout);
    std::exit(-1);
  }
  // A trailing odd byte is not part of any word: drop it.
  std::memset(jaguar_rom + items * 2, 0, rom_image_size - items * 2);
  for (uint32_t offset = 0; offset < rom_image_size; offset += 2) {
    std::swap(jaguar_rom[offset], jaguar_rom[offset + 1]);
  }
  return load_eeprom(eeprom_file_name, &jerry.cart_eeprom, eeprom_status);
}

int save_ram_state(std::FILE* file) {
  return std::fwrite(jaguar_ram, 1, ram_size, file) == ram_size ? 1 : 0;
}

int load_ram_state(std::FILE* file) {
  return std::fread(jaguar_ram, 1, ram_size, file) == ram_size ? 1 : 0;
}
