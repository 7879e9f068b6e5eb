#include "kit/check/check_fix_replace.h"

#include <utility>

#include "kit/check/check_fix.h"
#include "kit/common/board_input.h"
#include "kit/common/kit_block.h"
#include "kit/common/replaced_file.h"
#include "kit/common/report_text.h"
#include "runtime/text_files.h"

namespace quorlith {
namespace {

// How many names NAME.orig, NAME.orig.1, ... a mend tries for the original before it gives up.
constexpr int MOST_KEPT_ORIGINALS = 1000;

constexpr std::string_view CHANGED =
    "it changed while --fix worked on it, so nothing is replaced; run --fix again";

std::string cannot_read(int code) {
  return "it cannot be read: " + error_phrase(error_number_for_code(code));
}

// Renames `copy` to the first of NAME.orig, NAME.orig.1, ... that is free, never replacing
// one: each is an original that an earlier mend kept. Returns 0 with the name in `kept`, or
// the code of the rename that failed.
int keep_original(DirectoryCalls& directory, const std::string& name, const std::string& copy,
                  std::string& kept) {
  int code = CODE_FILE_EXISTS;
  for (int number = 0; number < MOST_KEPT_ORIGINALS && code == CODE_FILE_EXISTS; ++number) {
    kept = name + std::string(ORIGINAL_SUFFIX) + (number == 0 ? "" : "." + std::to_string(number));
    code = directory.rename_file(copy, kept, false);
  }
  return code;
}

std::string not_kept(const std::string& kept, int code) {
  return "the original cannot be kept as " + kept + ": " +
         error_phrase(error_number_for_code(code));
}

// The mended file takes the name's place in one swap; the file taken from the name is then
// asked about, and swapped back unless it is the file read, unchanged. The file read itself,
// not a copy, is kept, so that even a write through a handle that another program held open
// on it is not lost. False when the file system cannot swap names, with nothing changed.
bool replace_by_exchange(DirectoryCalls& directory, const std::string& name,
                         const Original& original, NewFile& mended, Replacement& done) {
  const int code = directory.exchange_files(mended.name, name);
  if (code == FAILED_WITHOUT_CODE) {
    return false;
  }
  if (code != 0) {
    done.failure = "it cannot be replaced: " + error_phrase(error_number_for_code(code));
    return true;
  }
  const std::string taken = std::exchange(mended.name, {});  // now what stood at the name
  if (!still_the_file_read(directory, taken, original.facts)) {
    done.changed = true;
    done.failure = CHANGED;
  } else if (const int kept = keep_original(directory, name, taken, done.kept); kept != 0) {
    done.failure = not_kept(done.kept, kept);
  } else {
    return true;
  }
  if (directory.exchange_files(taken, name) == 0) {
    mended.name = taken;  // the mended file again, for the caller to drop
  }
  return true;
}

// Reads the original from its start through its handle, a block at a time, handing each block
// to `take`; the first failure, of a read or of `take`, ends it and is returned.
template <typename Take>
std::string read_blocks(FileSystem& fs, const Original& original, Take take) {
  if (const int code = fs.seek(original.handle, 0); code != 0) {
    return cannot_read(code);
  }
  std::string block(KIT_BLOCK, '\0');
  for (;;) {
    std::size_t got = 0;
    if (const int code = fs.read(original.handle, reinterpret_cast<unsigned char*>(block.data()),
                                 block.size(), got);
        code != 0) {
      return cannot_read(code);
    }
    if (got == 0) {
      return {};
    }
    if (std::string failure = take(std::string_view(block.data(), got)); !failure.empty()) {
      return failure;
    }
  }
}

// A copy of the original, read again through its handle.
std::string copy_original(KitPlatform& platform, const std::string& name, const Original& original,
                          const FileAccess& access, NewFile& copy) {
  if (std::string failure = make_beside(platform, name, access, copy); !failure.empty()) {
    return failure;
  }
  FileSystem& fs = platform.files;
  if (std::string failure = read_blocks(
          fs, original,
          [&](std::string_view block) -> std::string {
            if (const std::uint32_t error = write_all(fs, copy.handle, block); error != 0) {
              return "the original cannot be kept: " + error_phrase(error);
            }
            return {};
          });
      !failure.empty()) {
    return failure;
  }
  const int closed = fs.close(copy.handle);
  copy.handle = -1;
  return closed == 0
             ? std::string()
             : "the original cannot be kept: " + error_phrase(error_number_for_code(closed));
}

// Where names cannot be swapped: a copy of the original is kept, then the mended file is
// renamed over the name, each only while the name still holds the file read.
void replace_by_rename(KitPlatform& platform, const std::string& name, Original& original,
                       const FileAccess& access, NewFile& mended, Replacement& done) {
  DirectoryCalls& directory = platform.directory;
  NewFile copy;
  done.failure = copy_original(platform, name, original, access, copy);
  // Closed before the renames: Windows, which cannot swap names, does not replace a file
  // that is open.
  platform.files.close(original.handle);
  original.handle = -1;
  const auto changed = [&] {
    done.changed = !still_the_file_read(directory, name, original.facts);
    if (done.changed) {
      done.failure = CHANGED;
    }
    return done.changed;
  };
  if (done.failure.empty() && !changed()) {
    if (const int code = keep_original(directory, name, copy.name, done.kept); code != 0) {
      done.failure = not_kept(done.kept, code);
    } else {
      copy.name.clear();
      if (changed()) {
        directory.remove_file(done.kept);
      } else if (const int renamed = directory.rename_file(mended.name, name, true); renamed != 0) {
        done.failure = "it cannot be replaced: " + error_phrase(error_number_for_code(renamed));
        directory.remove_file(done.kept);
      } else {
        mended.name.clear();
      }
    }
  }
  drop(platform, copy);
}

}  // namespace

std::string open_original(KitPlatform& platform, const std::string& name, std::size_t most,
                          Original& original) {
  FileSystem& fs = platform.files;
  if (const int code = open_input(fs, name, original.handle); code != 0) {
    original.handle = -1;
    const std::string refusal = refusal_text(fs, name, code);
    return !refusal.empty() ? refusal.substr(name.size() + 1) : cannot_read(code);
  }
  std::string failure;
  if (const int code = platform.directory.describe_handle(original.handle, original.facts);
      code != 0) {
    failure = cannot_read(code);
  } else if (original.facts.size > most) {
    failure = "it is larger than " + grouped(most) + " bytes, the most --fix mends";
  }
  if (!failure.empty()) {
    fs.close(original.handle);
    original.handle = -1;
  }
  return failure;
}

std::string read_original(FileSystem& fs, const Original& original, std::size_t most,
                          std::string& bytes) {
  bytes.clear();
  return read_blocks(fs, original, [&](std::string_view block) -> std::string {
    if (bytes.size() + block.size() > most) {
      return "it is larger than " + grouped(most) + " bytes, the most --fix mends";
    }
    bytes.append(block);
    return {};
  });
}

std::string make_beside(KitPlatform& platform, const std::string& name, const FileAccess& access,
                        NewFile& made) {
  if (const int code = platform.directory.create_new(name, made.handle, made.name); code != 0) {
    made = NewFile{};
    return "no new file can be made beside it: " + error_phrase(error_number_for_code(code));
  }
  if (const int code = platform.directory.give_access(made.handle, access); code != 0) {
    return "the mended file cannot be written: " + error_phrase(error_number_for_code(code));
  }
  return {};
}

std::uint32_t write_all(FileSystem& fs, int handle, std::string_view bytes) {
  while (!bytes.empty()) {
    const std::string_view block = bytes.substr(0, KIT_BLOCK);
    std::size_t put = 0;
    if (const int code = fs.write(handle, reinterpret_cast<const unsigned char*>(block.data()),
                                  block.size(), put);
        code != 0) {
      return error_number_for_code(code);
    }
    if (put < block.size()) {
      return ERROR_DISK_FULL;
    }
    bytes.remove_prefix(block.size());
  }
  return 0;
}

void drop(KitPlatform& platform, NewFile& made) {
  if (made.handle >= 0) {
    platform.files.close(made.handle);
  }
  if (!made.name.empty()) {
    platform.directory.remove_file(made.name);
  }
  made = NewFile{};
}

Replacement replace_file(KitPlatform& platform, const std::string& name, Original& original,
                         const FileAccess& access, NewFile& mended) {
  Replacement done;
  if (!still_the_file_read(platform.directory, name, original.facts)) {
    done.changed = true;
    done.failure = CHANGED;
  } else if (!replace_by_exchange(platform.directory, name, original, mended, done)) {
    replace_by_rename(platform, name, original, access, mended, done);
  }
  return done;
}

}  // namespace quorlith
