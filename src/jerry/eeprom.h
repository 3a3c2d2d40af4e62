// The cartridge EEPROM's save file: the save's steps, replaceable by tests
// to make one of them fail, and the save as the emergency end uses it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

// Writes the cartridge EEPROM's data into a new file beside the save file
// and renames it over the file, so the old contents survive any failure; a
// link is followed, and a target that is there but is no regular file is
// refused. Uses only async-signal-safe calls (the emergency end runs it in
// a signal handler). nullptr when saved, else the reason (a fixed text).
const char* write_eeprom_file(const char* file_name);

struct eeprom_save_io {
  ssize_t (*write)(int fd, const void* data, std::size_t size);
  int (*sync)(int fd);
  int (*close)(int fd);
  int (*rename)(const char* from, const char* to);
};

extern eeprom_save_io eeprom_io;
extern const eeprom_save_io eeprom_default_io;

// The file the last load found but could not read (empty when none); the
// save leaves that file alone.
extern std::string eeprom_unreadable_file;
