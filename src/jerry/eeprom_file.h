// The cartridge EEPROM's save file: its 64 words in order, each low byte
// first, 128 bytes.
#pragma once

#include <sys/types.h>

#include <cstddef>

#include "jerry/eeprom.h"

// What the load found of the save file, kept for the save at the end of the
// run: a file that is there but could not be read is left alone. A plain
// record, since the end of a run may read it inside a signal handler.
struct eeprom_file_status {
  bool unreadable = false;
};

// Reads the file into `eeprom`'s words; 1 when all 128 bytes were there,
// else 0 (a short file fills what it holds). A missing file leaves the words
// as they are. A file that is there but is no regular file (never opened, so
// that a named pipe cannot block the start) or cannot be read is reported
// and marked in `status`.
int load_eeprom(const char* file_name, eeprom_struct* eeprom, eeprom_file_status* status);

// Writes `eeprom`'s words to the file; 1 on success, 0 on failure, with a
// fixed text of the reason in `failure`. The save writes a new file beside
// the save file ("<file>.vlx-tmp-<process>-<6 letters>"), with the old
// file's mode and, where the process may set it, its owner, and renames it
// over the file, so the old contents survive any failure and other hard
// links keep them; a link is followed, and a target that is there but is no
// regular file, or that the load could not read, is refused. A successful
// save then removes what cut-short saves left: temporary files of ours
// whose process has ended; nothing else.
int save_eeprom(const char* file_name, const eeprom_struct* eeprom, const eeprom_file_status& status,
                const char** failure = nullptr);
// The save without the removal of old temporary files, with only
// async-signal-safe calls (the end of a run may save inside a signal
// handler): nullptr when saved, else the reason.
const char* write_eeprom_file(const char* file_name, const eeprom_struct* eeprom, const eeprom_file_status& status);

// The save file's output steps, replaceable by tests to make one of them
// fail or take its time.
struct eeprom_save_io {
  ssize_t (*write)(int fd, const void* data, std::size_t size);
  int (*sync)(int fd);
  int (*close)(int fd);
  int (*rename)(const char* from, const char* to);
};

extern eeprom_save_io eeprom_io;
extern const eeprom_save_io eeprom_default_io;
