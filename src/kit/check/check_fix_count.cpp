/*
 * Works out the count a mended fortune file needs and writes the file again with it. The fortune
 * rules run over the file through a MendedInput, so they see it under its board name before it is
 * in place; a finding against the first line then leads to a count of the entries. The rewrite
 * puts the new number down and copies the old bytes from the end of the old number onwards. Both
 * steps read through the one `mended` handle and move its position, so reads of it start with a
 * seek.
 */
#include "kit/check/check_fix_count.h"

#include <string_view>

#include "board/board.h"
#include "board/text_format.h"
#include "kit/check/board_file_reader.h"
#include "kit/check/check_fix_input.h"
#include "kit/check/check_fix_text.h"
#include "kit/check/check_fortune_rules.h"
#include "kit/check/check_record.h"
#include "kit/check/sentence_pieces.h"
#include "kit/common/kit_block.h"
#include "kit/common/report_text.h"
#include "kit/common/separator_lines.h"
#include "runtime/text_files.h"

namespace quorlith {
namespace {

// What ends the count line as the program reads it: a CR, or the 0x1A that ends the text.
constexpr char FIRST_LINE_ENDING_BYTES[] = {CR, END_OF_TEXT};
// The length is given because the array has no closing NUL: built from the pointer alone, the view
// would run past its end.
constexpr std::string_view FIRST_LINE_ENDINGS{FIRST_LINE_ENDING_BYTES,
                                              sizeof FIRST_LINE_ENDING_BYTES};

// Tells the findings about the count line from the rest. The switch has no default, so a compiler
// that warns of unhandled enumerators points out a Kind added later, which must be put on one side
// or the other.
bool is_count_kind(Kind kind) {
  switch (kind) {
    case Kind::count_too_large:
    case Kind::count_empty:
    case Kind::count_not_a_number:
    case Kind::count_reads_as_zero:
    case Kind::count_negative:
    case Kind::count_not_whole:
    case Kind::count_differs_from_entries:
    case Kind::entries_never_drawn:
      return true;
    case Kind::cannot_open:
    case Kind::cannot_open_for_writing:
    case Kind::line_feeds:
    case Kind::hidden_by_end_of_text:
    case Kind::separator_look_alike:
    case Kind::byte_order_mark:
    case Kind::utf8_text:
    case Kind::input_not_a_file:
    case Kind::cannot_create:
    case Kind::display_is_input:
    case Kind::display_is_link:
    case Kind::display_not_a_file:
    case Kind::no_run_mode_line:
    case Kind::run_mode_too_large:
    case Kind::run_mode_out_of_range:
    case Kind::run_mode_writes_nothing:
    case Kind::run_mode_not_whole:
    case Kind::run_mode_written_oddly:
    case Kind::configuration_line_short:
    case Kind::header_too_wide:
    case Kind::frame_too_wide:
    case Kind::no_count_line:
    case Kind::skipped_line_is_separator:
    case Kind::entry_not_closed:
    case Kind::reading_stops:
    case Kind::unix_separators:
    case Kind::unix_fortune_file:
    case Kind::unix_collection_too_long:
    case Kind::strfile_index:
    case Kind::entry_too_tall:
    case Kind::entry_without_text:
    case Kind::entry_line_too_wide:
    case Kind::template_line_too_wide:
    case Kind::template_not_ended:
    case Kind::template_reading_stops:
    case Kind::link_refused:
    case Kind::display_not_identified:
    case Kind::directory_open_to_others:
    case Kind::display_has_other_names:
    case Kind::lock_file_refused:
    case Kind::lock_file_readable:
      return false;
  }
  return false;
}

// The entries that the fortune file in `fs` can show, as the check counts them.
std::size_t entries_in(FileSystem& fs) {
  FortuneOutline outline;
  const BoardFile file = read_board_file(fs, FORTUNE_FILE, ALL_LINES, 1,
                                         [&outline](std::size_t index, const std::string& line) {
                                           // Index 0 is the count line, which is no separator even
                                           // if it looks like one.
                                           if (index > 0 && is_separator(line)) {
                                             outline.see_separator(index);
                                           }
                                           return true;
                                         });
  // The outline can be ended only now, since the number of lines is known once reading is over.
  outline.end(file.line_count);
  return working_entries(FortuneFile{file, outline});
}

// The first line of the file open under `handle`, up to its CR or 0x1A, and where it ends.
std::string first_line(FileSystem& fs, int handle) {
  std::string line;
  std::string block(KIT_BLOCK, '\0');
  if (fs.seek(handle, 0) != 0) {
    return line;
  }
  for (;;) {
    std::size_t got = 0;
    if (fs.read(handle, reinterpret_cast<unsigned char*>(block.data()), block.size(), got) != 0 ||
        got == 0) {
      return line;
    }
    const std::string_view piece(block.data(), got);
    const std::size_t end = piece.find_first_of(FIRST_LINE_ENDINGS);
    // With no ending in the block, `end` is npos and substr takes the whole block.
    line.append(piece.substr(0, end));
    // The size limit keeps a file without an ending from being gathered whole; the result can pass
    // it by at most one block.
    if (end != std::string_view::npos || line.size() > MOST_MENDED_LINE) {
      return line;
    }
  }
}

}  // namespace

std::optional<std::size_t> mended_count(FileSystem& fs, int mended, RunModes modes) {
  MendedInput input(fs, std::string(FORTUNE_FILE), mended);
  Check check{input, modes, {}, running_account(input)};
  check_fortunes(check);
  for (const Finding& finding : check.findings) {
    const auto* draw = std::get_if<found::Draw>(&finding.values);
    // A count finding alone is not enough: it must list failing draws or be count_too_large, which
    // needs no list. The first match decides. `draw` is null when the finding carries other
    // values, so it is tested first.
    if (finding.file == FORTUNE_FILE && finding.line == 1 && is_count_kind(finding.kind) &&
        ((draw != nullptr && !draw->failing.empty()) || finding.kind == Kind::count_too_large)) {
      const std::size_t entries = entries_in(input);
      // With 10 entries the answer is 10, whatever the line says now; with 0, no number would
      // help.
      return entries > 0 ? std::optional<std::size_t>(entries) : std::nullopt;
    }
  }
  return std::nullopt;
}

// On failure as on success `made` is neither closed nor removed here, so that stays with the
// caller.
std::string with_count(KitPlatform& platform, const std::string& name, const FileAccess& access,
                       NewFile& mended, std::size_t count, std::string& old, NewFile& made) {
  FileSystem& fs = platform.files;
  old = first_line(fs, mended.handle);
  if (std::string failure = make_beside(platform, name, access, made); !failure.empty()) {
    return failure;
  }
  // Only the digits are written, as the old ending comes with the copied bytes: for "12", CR,
  // "text" and a count of 9, `old` has size 2, and copying from offset 2 gives "9", CR, "text".
  std::uint32_t error = write_all(fs, made.handle, std::to_string(count));
  std::string block(KIT_BLOCK, '\0');
  // Finding the first line read whole blocks, so the handle stands beyond that line's end and must
  // go back.
  if (const int code = fs.seek(mended.handle, old.size()); code != 0) {
    error = error_number_for_code(code);
  }
  while (error == 0) {
    std::size_t got = 0;
    if (const int code = fs.read(mended.handle, reinterpret_cast<unsigned char*>(block.data()),
                                 block.size(), got);
        code != 0) {
      error = error_number_for_code(code);
      break;
    }
    if (got == 0) {
      break;
    }
    // A short write also comes back as an error, which ends the loop.
    error = write_all(fs, made.handle, std::string_view(block.data(), got));
  }
  return error == 0 ? std::string() : "the mended file cannot be written: " + error_phrase(error);
}

}  // namespace quorlith
