// The fortune file on its way to the disk, through temporary files beside the target so that
// a failure at any point leaves the target as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kit/common/kit_block.h"
#include "kit/import/fortune_import.h"
#include "platform/platform.h"

namespace quorlith {

// True when a file of the name `target` exists (also when it cannot be read).
bool target_taken(FileSystem& fs, const std::string& target);

// Why the import may not put its file in the place of `target`, or "" when it may: the name
// is missing or a regular file. A device, a FIFO, a directory, a socket or a symbolic link
// (followed or not, dangling or not) is refused, as the rename would put a regular file in
// the place of the name itself: a device node or a FIFO that other programs use would be
// gone, and a link that a sysop made would be replaced rather than lead to the new file.
// Told without opening the name, so a device feels nothing; a file system that cannot tell
// refuses nothing.
std::string target_refusal(FileSystem& fs, const std::string& target);

// The fortune file reaches the file system in writes of at most this many bytes; a line is
// never split between writes, so only a line longer than this makes a longer one.
inline constexpr std::size_t FORTUNE_WRITE_BLOCK = KIT_BLOCK;

// The fortune file on its way to the disk. The entries go to a new temporary file beside the
// target as they come; once their count is known, the count line and those entries, read
// back through the handle they were written through, go to a second one, which is renamed
// to the target. Entries that all fit in the first block are never written before the count:
// the count line and that block go to the first file, which is then the one renamed. No temporary
// file is ever opened again by name: a name that another account may write the directory of can
// lead elsewhere by the time it is opened. No name but the target's is left when the writer ends,
// whatever failed; the target is as it was unless the rename was made.
class FortuneFileWriter : public FortuneLines {
 public:
  // `superuser`: the tool runs as root, which gives a replaced file's owner back only as
  // access_for allows.
  FortuneFileWriter(FileSystem& fs, DirectoryCalls& directory, std::string target, bool replace,
                    bool superuser = false);
  ~FortuneFileWriter() override;
  FortuneFileWriter(const FortuneFileWriter&) = delete;
  FortuneFileWriter& operator=(const FortuneFileWriter&) = delete;

  // Creates the file for the entries and, when the writer may replace the target, takes the
  // facts of the target it would replace (describe_name); returns what failed, or "".
  std::string open();
  std::uint32_t put(std::string_view line) override;
  // Writes the fortune file of `count` entries and renames it to the target, replacing an
  // existing file only when the writer was made to, and then only while the target is still
  // the file open() saw, unchanged (still_the_file_read, asked right before the rename): a
  // target that another program edited, replaced or made meanwhile is left as it is. The new
  // file gets the replaced one's permissions, without set-id bits, and its owner as
  // access_for allows, set through the handle; never a name that target_refusal refuses,
  // asked again right before the rename. After the rename the target
  // must name the file written (the same FileId as its handle): when it does not, another
  // program changed the directory meanwhile and the file written, wherever the rename put
  // it, is emptied through its handle, so that no board takes a fortune file the import
  // cannot vouch for. Returns what failed, or "".
  std::string finish(std::size_t count);
  // What a failed put means for the target.
  std::string write_failure(std::uint32_t error) const;
  // After a finish that replaced a file: the sentence on an owner that root did not give the
  // new file back (owner_left_text), or "".
  const std::string& owner_note() const { return owner_note_; }

 private:
  std::uint32_t flush();
  std::uint32_t flush_to(int handle);
  std::uint32_t copy_entries(int to);
  std::string rename_to_target();
  void drop(int& handle, std::string& name);

  FileSystem& fs_;
  DirectoryCalls& directory_;
  std::string target_;
  bool replace_;
  bool superuser_;
  std::optional<FileFacts> replaced_;  // the target as open() found it, when it replaces one
  std::string owner_note_;
  std::string block_;
  bool spilled_ = false;  // a block of entries went to the entries file
  int entries_ = -1;
  std::string entries_name_;
  int whole_ = -1;
  std::string whole_name_;
};

}  // namespace quorlith
