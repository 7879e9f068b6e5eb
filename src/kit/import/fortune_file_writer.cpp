#include "kit/import/fortune_file_writer.h"

#include <memory>
#include <utility>

#include "board/board.h"
#include "board/text_format.h"
#include "kit/common/replaced_file.h"
#include "kit/import/import_summary.h"
#include "runtime/run_time_error.h"
#include "runtime/text_files.h"

namespace quorlith {
namespace {

// Writes `bytes` whole; returns 0 or the run-time error number of the failure, 61 when the
// file system took fewer bytes than it was given.
std::uint32_t write_block(FileSystem& fs, int handle, std::string_view bytes) {
  std::size_t put = 0;
  if (const int code =
          fs.write(handle, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), put);
      code != 0) {
    return error_number_for_code(code);
  }
  return put < bytes.size() ? ERROR_DISK_FULL : 0;
}

}  // namespace

// Only the two not-found codes mean the name is free; whatever else the open fails with counts as
// taken, so a doubtful name is never reported as free.
bool target_taken(FileSystem& fs, const std::string& target) {
  int handle = -1;
  const int code = fs.open_read(target, handle);
  if (code == 0) {
    fs.close(handle);
  }
  return code != CODE_FILE_NOT_FOUND && code != CODE_PATH_NOT_FOUND;
}

std::string target_refusal(FileSystem& fs, const std::string& target) {
  NameKind kind = NameKind::missing;
  if (fs.look_up_kind(target, kind) != 0) {
    return {};
  }
  std::string_view what;
  switch (kind) {
    case NameKind::missing:
    case NameKind::regular_file:
      return {};
    case NameKind::symbolic_link:
      return shown_name(target) +
             " is a symbolic link; the import replaces only a regular file, so give the file "
             "it leads to";
    case NameKind::directory:
      what = "a directory";
      break;
    case NameKind::fifo:
      what = "a FIFO";
      break;
    case NameKind::device:
      what = "a device";
      break;
    case NameKind::other:
      what = "a special file";
      break;
  }
  return shown_name(target) + " is " + std::string(what) +
         "; the import replaces only a regular file";
}

FortuneFileWriter::FortuneFileWriter(FileSystem& fs, DirectoryCalls& directory, std::string target,
                                     bool replace, bool superuser)
    : fs_(fs),
      directory_(directory),
      target_(std::move(target)),
      replace_(replace),
      superuser_(superuser) {}

FortuneFileWriter::~FortuneFileWriter() {
  drop(entries_, entries_name_);
  drop(whole_, whole_name_);
}

// A handle of -1 and an empty name mean nothing is held, and both are reset here, so the
// destructor can safely repeat what finish has done. The close comes first because some systems
// refuse to remove an open file.
void FortuneFileWriter::drop(int& handle, std::string& name) {
  if (handle >= 0) {
    fs_.close(handle);
    handle = -1;
  }
  if (!name.empty()) {
    directory_.remove_file(name);
    name.clear();
  }
}

std::string FortuneFileWriter::open() {
  block_.reserve(FORTUNE_WRITE_BLOCK);
  if (const int code = directory_.create_new(target_, entries_, entries_name_); code != 0) {
    entries_ = -1;
    entries_name_.clear();
    return "cannot create a temporary file beside " + shown_name(target_) + ": " +
           error_phrase(error_number_for_code(code));
  }
  FileFacts facts;
  if (replace_ && directory_.describe_name(target_, facts) == 0) {
    replaced_ = facts;
  }
  return {};
}

std::uint32_t FortuneFileWriter::put(std::string_view line) {
  // With 65530 bytes waiting, a line of 4 fits exactly (65530 + 4 + 2 = 65536), while one of 10
  // would make 65542 and forces a flush first. The test for an empty block lets an overlong line
  // in without a pointless flush.
  if (!block_.empty() && block_.size() + line.size() + LINE_END.size() > FORTUNE_WRITE_BLOCK) {
    if (const std::uint32_t error = flush(); error != 0) {
      return error;
    }
  }
  block_.append(line).append(LINE_END);
  return 0;
}

std::uint32_t FortuneFileWriter::flush() {
  spilled_ = spilled_ || !block_.empty();
  return flush_to(entries_);
}

std::uint32_t FortuneFileWriter::flush_to(int handle) {
  const std::uint32_t error = block_.empty() ? 0 : write_block(fs_, handle, block_);
  block_.clear();
  return error;
}

std::string FortuneFileWriter::write_failure(std::uint32_t error) const {
  return "cannot write " + shown_name(target_) + ": " + error_phrase(error);
}

// Copies the entries, read back through the handle they were written through, after the
// count line in `to`.
std::uint32_t FortuneFileWriter::copy_entries(int to) {
  if (const int code = fs_.seek(entries_, 0); code != 0) {
    return error_number_for_code(code);
  }
  // Left unfilled: only the bytes read are written.
  const std::unique_ptr<unsigned char[]> buffer(new unsigned char[FORTUNE_WRITE_BLOCK]);
  for (;;) {
    std::size_t got = 0;
    if (const int code = fs_.read(entries_, buffer.get(), FORTUNE_WRITE_BLOCK, got); code != 0) {
      return error_number_for_code(code);
    }
    if (got == 0) {
      return 0;
    }
    if (const std::uint32_t error = write_block(
            fs_, to, std::string_view(reinterpret_cast<const char*>(buffer.get()), got));
        error != 0) {
      return error;
    }
  }
}

// Entries that never left the first block need no second file: the file made for them
// takes the count line and then that block, the same bytes in the same writes, and is the
// one renamed.
std::string FortuneFileWriter::finish(std::size_t count) {
  if (spilled_) {
    if (const std::uint32_t error = flush(); error != 0) {
      return write_failure(error);
    }
  }
  if (std::string refusal = target_refusal(fs_, target_); !refusal.empty()) {
    return refusal;
  }
  if (!spilled_) {
    whole_ = std::exchange(entries_, -1);
    whole_name_ = std::exchange(entries_name_, {});
  } else if (const int code = directory_.create_new(target_, whole_, whole_name_); code != 0) {
    whole_ = -1;
    whole_name_.clear();
    return "cannot create a temporary file beside " + shown_name(target_) + ": " +
           error_phrase(error_number_for_code(code));
  }
  // A replaced file keeps who may read it: a board whose files are the sysop's group's, or
  // private to its user, stays so.
  if (replaced_) {
    bool owner_left = false;
    const FileAccess access = access_for(directory_, target_, *replaced_, superuser_, owner_left);
    if (owner_left) {
      owner_note_ = owner_left_text(shown_name(target_), *replaced_);
    }
    if (const int code = directory_.give_access(whole_, access); code != 0) {
      return "cannot give the new " + shown_name(target_) +
             " the permissions of the old: " + error_phrase(error_number_for_code(code));
    }
  }
  const std::string count_line = std::to_string(count) + std::string(LINE_END);
  std::uint32_t error = write_block(fs_, whole_, count_line);
  if (error == 0) {
    error = spilled_ ? copy_entries(whole_) : flush_to(whole_);
  }
  if (error != 0) {
    return write_failure(error);
  }
  std::string failure = rename_to_target();
  drop(whole_, whole_name_);
  drop(entries_, entries_name_);
  return failure;
}

// The handle of the whole file stays open across the rename, so that the name can be held
// against the file written and the file still reached when the name holds another.
std::string FortuneFileWriter::rename_to_target() {
  FileId written;
  if (const int code = fs_.identify_handle(whole_, written); code != 0) {
    return write_failure(error_number_for_code(code));
  }
  if (std::string refusal = target_refusal(fs_, target_); !refusal.empty()) {
    return refusal;
  }
  std::string changed = shown_name(target_) +
                        " changed while the import worked, so it is not replaced; look at "
                        "it and import again";
  if (replaced_ && !still_the_file_read(directory_, target_, *replaced_)) {
    return changed;
  }
  // The file written takes the target's place in one swap, so that the file taken from the
  // name is the one asked about: when it is not the file open() saw, unchanged, the two are
  // swapped back. Where names cannot be swapped, the rename follows the question.
  if (replaced_) {
    if (const int code = directory_.exchange_files(whole_name_, target_); code == 0) {
      const std::string taken = std::exchange(whole_name_, {});
      if (!still_the_file_read(directory_, taken, *replaced_)) {
        if (directory_.exchange_files(taken, target_) == 0) {
          whole_name_ = taken;
        }
        return changed;
      }
      directory_.remove_file(taken);
    } else if (code != FAILED_WITHOUT_CODE) {
      return "cannot rename " + shown_name(whole_name_) + " to " + shown_name(target_) + ": " +
             error_phrase(error_number_for_code(code));
    }
  }
  // A target that was missing must still be missing: one made meanwhile is not the import's
  // to replace, --force or not.
  if (!whole_name_.empty()) {
    if (const int code = directory_.rename_file(whole_name_, target_, replaced_.has_value());
        code != 0) {
      if (code == CODE_FILE_EXISTS && replace_) {
        return changed;
      }
      return code == CODE_FILE_EXISTS
                 ? shown_name(target_) + " exists; give --force to replace it"
                 : "cannot rename " + shown_name(whole_name_) + " to " + shown_name(target_) +
                       ": " + error_phrase(error_number_for_code(code));
    }
    whole_name_.clear();
  }
  FileId named;
  if (fs_.identify_name(target_, named) != 0 || !(named == written)) {
    fs_.set_length(whole_, 0);
    return shown_name(target_) +
           " changed as it was written: another program renamed or removed a file there, so "
           "the file written is emptied; check the directory and import again";
  }
  const int closed = fs_.close(whole_);
  whole_ = -1;
  if (closed != 0) {
    return "cannot write " + shown_name(target_) + ": " +
           error_phrase(error_number_for_code(closed)) + "; it may be incomplete, import again";
  }
  return {};
}

}  // namespace quorlith
