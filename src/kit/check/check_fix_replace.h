// How quorlith-check --fix reads an input of the board and puts its mended form in its
// place: the input opened once, as a run opens a board file, and every fact of it taken from
// that handle; the mended file swapped in only while the name still holds the file read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace quorlith {

// An input of the board, open for reading, and what its handle told of it.
struct Original {
  int handle = -1;
  FileFacts facts;
};

// Opens `name` (open_input) and takes the facts of its handle. A file larger than `most`
// bytes is refused by its size before a byte of it is read. Returns why it cannot be mended,
// in the words of a "Not mended" line, or "" with `original.handle` open for the caller to
// close.
std::string open_original(KitPlatform& platform, const std::string& name, std::size_t most,
                          Original& original);

// The bytes of the original from its start, up to `most`; returns what failed, or "".
std::string read_original(FileSystem& fs, const Original& original, std::size_t most,
                          std::string& bytes);

// A new file beside an input, open for writing and reading back.
struct NewFile {
  int handle = -1;
  std::string name;
};

// Makes `made` beside `name` (DirectoryCalls::create_new) with `access`; returns what
// failed, or "".
std::string make_beside(KitPlatform& platform, const std::string& name, const FileAccess& access,
                        NewFile& made);

// Writes `bytes` whole; returns 0 or the run-time error number, 61 for a short write.
std::uint32_t write_all(FileSystem& fs, int handle, std::string_view bytes);

// Closes `made` if it is open and removes it if it still has its name.
void drop(KitPlatform& platform, NewFile& made);

// What became of a replacement.
struct Replacement {
  std::string failure;   // what failed, in the words of a "Not mended" line, or ""
  bool changed = false;  // the name no longer held the file read, so nothing was replaced
  std::string kept;      // the name the original is kept as
};

// Puts the closed new file `mended` in the place of `name`, keeping the original under the
// first free name of NAME.orig, NAME.orig.1, ..., only while the name still holds the file
// read, unchanged: the two are swapped in one step and the file taken from the name is the
// one asked about, or, where names cannot be swapped, a copy of the original (read again
// through its handle, with `access`) is kept and the name asked before each rename. Whatever
// fails, nothing the mend made is left but the mended file, which the caller drops. Where
// it renames, the original's handle is closed (and set to -1) before the first rename.
Replacement replace_file(KitPlatform& platform, const std::string& name, Original& original,
                         const FileAccess& access, NewFile& mended);

}  // namespace quorlith
