// The save file's output steps, replaceable by tests to make one of them fail.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

struct eeprom_save_io {
  std::size_t (*write)(const void* data, std::size_t size, std::size_t count, std::FILE* file);
  int (*flush)(std::FILE* file);
  int (*sync)(int fd);
  int (*close)(std::FILE* file);
  int (*rename)(const char* from, const char* to);
};

extern eeprom_save_io eeprom_io;
extern const eeprom_save_io eeprom_default_io;

// The file the last load found but could not read (empty when none); the
// save leaves that file alone.
extern std::string eeprom_unreadable_file;
