// A file is read once, through the one handle it is opened by, and mended as it is read: the
// mended bytes go block by block to a new file beside it, given the permissions (and, for
// root, the owner) that the handle told, so a file of any size takes the memory of a block
// and a line. Only a fortune file that is a copied collection, or its index, is read whole,
// for the import to make the fortune file again. The count line is set after the text is
// mended, from the fortune file's own rules run over the mended file alone, so that it agrees
// with what the program will read. The mended file then takes the name's place while the
// name still holds the file read (check_fix_replace.h): an edit made meanwhile is never lost.
// Any failure removes what the mend made, so the board is either as it was or mended, with
// the original beside it.
#include "kit/check/check_fix.h"

#include <optional>
#include <utility>

#include "board/board.h"
#include "board/text_format.h"
#include "kit/check/check_fix_input.h"
#include "kit/check/check_fix_replace.h"
#include "kit/check/check_fortune_rules.h"
#include "kit/check/check_phrases.h"
#include "kit/check/check_scans.h"
#include "kit/check/directory_check.h"
#include "kit/common/collection_index.h"
#include "kit/common/kit_block.h"
#include "kit/common/replaced_file.h"
#include "kit/common/report_text.h"
#include "kit/common/separator_lines.h"
#include "kit/import/fortune_import.h"
#include "runtime/text_files.h"

namespace quorlith {
namespace {

// The collection that an index copied as the fortune file indexes: FILE.dat belongs to FILE.
constexpr std::string_view INDEXED_COLLECTION = "fortunes";
// What ends the count line as the program reads it: a CR, or the 0x1A that ends the text.
constexpr char FIRST_LINE_ENDING_BYTES[] = {CR, END_OF_TEXT};
constexpr std::string_view FIRST_LINE_ENDINGS{FIRST_LINE_ENDING_BYTES,
                                              sizeof FIRST_LINE_ENDING_BYTES};

// ---- The count line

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
                                           if (index > 0 && is_separator(line)) {
                                             outline.see_separator(index);
                                           }
                                           return true;
                                         });
  outline.end(file.line_count);
  return working_entries(FortuneFile{file, outline});
}

// The number that the count line of the mended fortune file, open under `mended`, must be
// for no draw to fail, if it is not already; none when no entry can be shown. Only the
// fortune file's rules are run again, for the run modes `modes` of the board.
std::optional<std::size_t> mended_count(FileSystem& fs, int mended, RunModes modes) {
  MendedInput input(fs, std::string(FORTUNE_FILE), mended);
  Check check{input, modes, {}, running_account(input)};
  check_fortunes(check);
  for (const Finding& finding : check.findings) {
    if (finding.file == FORTUNE_FILE && finding.line == 1 && is_count_kind(finding.kind) &&
        (!finding.failing.empty() || finding.kind == Kind::count_too_large)) {
      const std::size_t entries = entries_in(input);
      return entries > 0 ? std::optional<std::size_t>(entries) : std::nullopt;
    }
  }
  return std::nullopt;
}

// ---- The import of a collection

class LinesInBytes : public FortuneLines {
 public:
  std::uint32_t put(std::string_view line) override {
    bytes.append(line).append(LINE_END);
    return 0;
  }
  std::string bytes;
};

// The fortune file that quorlith-import makes of `collection` with its default options, and
// the sentence on it; empty bytes when it makes none.
std::pair<std::string, std::string> imported(std::string_view collection, std::string_view label,
                                             bool rot13) {
  LinesInBytes lines;
  FortuneImport import(ImportOptions{}, lines);
  import.start_source(label, rot13);
  const bool whole = import.take(collection) && import.end_source() && import.finish();
  const ImportResult& result = import.result();
  if (!whole) {
    return {{},
            import.stopped() == ImportStop::line_too_long
                ? "a line of it is longer than " + grouped(MAX_LINE_LENGTH) + " bytes"
                : "it holds a NUL byte, which no text file does"};
  }
  if (result.written == 0) {
    return {{}, "the import leaves none of its entries, since none fits a caller's screen"};
  }
  const std::size_t left_out = result.read - result.written;
  std::string sentence = "with " + count_of(result.written, "entry", "entries");
  if (left_out > 0) {
    sentence += " (" + grouped(left_out) + " left out as the import leaves them out)";
  }
  return {std::to_string(result.written) + std::string(LINE_END) + lines.bytes, sentence};
}

// ---- The files

// What a mend of one file did.
struct Mend {
  std::string what;     // the changes in words, or why the file is not mended; "" for none
  bool mended = false;  // `made` holds the mended file, closed
};

std::string text_changes(const TextMending& done) {
  std::vector<std::string> pieces;
  if (done.byte_order_mark) {
    pieces.emplace_back("the byte order mark removed");
  }
  if (done.line_feeds > 0) {
    pieces.push_back(count_of(done.line_feeds, "LF-only line end", "LF-only line ends") +
                     " made CR LF");
  }
  if (done.utf8_lines > 0) {
    pieces.push_back(count_of(done.utf8_lines, "line", "lines") +
                     " of UTF-8 text written in CP437");
  }
  std::string text;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == pieces.size() ? " and " : ", ") + pieces[i];
  }
  return text;
}

// Writes what `out` holds to `made` once it holds a block or `all` is set, and clears it.
std::uint32_t drain(FileSystem& fs, int handle, std::string& out, bool all) {
  if (out.size() < KIT_BLOCK && !all) {
    return 0;
  }
  const std::uint32_t error = write_all(fs, handle, out);
  out.clear();
  return error;
}

// What the pass over the original saw besides its mend: enough to tell a copied collection
// or its index from a fortune file.
struct Seen {
  std::string head;             // the first COLLECTION_INDEX_HEADER bytes
  std::uint64_t size = 0;       // the bytes read
  bool unix_separator = false;  // a line "%" ...
  bool separator = false;       // ... and a separator line "*", each ended by an LF
  std::string line;             // the current line, while it is short enough to be either
  bool long_line = false;
};

void see(Seen& seen, std::string_view piece) {
  seen.size += piece.size();
  seen.head.append(piece.substr(
      0, COLLECTION_INDEX_HEADER - std::min(seen.head.size(), COLLECTION_INDEX_HEADER)));
  constexpr std::size_t SHORT = 8;  // longer than either line, with its CR
  while (!piece.empty()) {
    const std::size_t end = std::min(piece.find(LF), piece.size());
    if (!seen.long_line) {
      seen.line.append(piece.substr(0, std::min(end, SHORT + 1)));
      seen.long_line = seen.line.size() > SHORT;
    }
    if (end == piece.size()) {
      return;
    }
    std::string_view line = seen.long_line ? std::string_view() : seen.line;
    if (!line.empty() && line.back() == CR) {
      line.remove_suffix(1);
    }
    seen.separator = seen.separator || (!seen.long_line && is_separator(line));
    seen.unix_separator = seen.unix_separator || (!seen.long_line && line == UNIX_SEPARATOR_LINE);
    seen.line.clear();
    seen.long_line = false;
    piece.remove_prefix(end + 1);
  }
}

// The last line, which no LF ends.
void finish_seeing(Seen& seen) {
  see(seen, "\n");
  --seen.size;
}

// Mends the original into `made` as it reads it; returns what failed, or "".
std::string mend_as_read(KitPlatform& platform, const Original& original, NewFile& made,
                         TextMending& done, Seen& seen) {
  FileSystem& fs = platform.files;
  std::string block(KIT_BLOCK, '\0');
  std::string out;
  TextMender mender(out);
  std::uint32_t error = 0;
  for (;;) {
    std::size_t got = 0;
    if (const int code = fs.read(original.handle, reinterpret_cast<unsigned char*>(block.data()),
                                 block.size(), got);
        code != 0) {
      return "it cannot be read: " + error_phrase(error_number_for_code(code));
    }
    if (got == 0) {
      break;
    }
    const std::string_view piece(block.data(), got);
    see(seen, piece);
    if (seen.size > MOST_MENDED_BYTES) {
      return "it is larger than " + grouped(MOST_MENDED_BYTES) + " bytes, the most --fix mends";
    }
    mender.take(piece);
    if (error = drain(fs, made.handle, out, false); error != 0) {
      return "the mended file cannot be written: " + error_phrase(error);
    }
  }
  finish_seeing(seen);
  mender.finish();
  done = mender.done();
  if (error = drain(fs, made.handle, out, true); error != 0) {
    return "the mended file cannot be written: " + error_phrase(error);
  }
  return {};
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
    line.append(piece.substr(0, end));
    if (end != std::string_view::npos || line.size() > MOST_MENDED_LINE) {
      return line;
    }
  }
}

// `mended` again with its first line, the count line, made `count`, into a new `made`;
// returns what failed, or "", with the old count line in `old`.
std::string with_count(KitPlatform& platform, const std::string& name, const FileAccess& access,
                       NewFile& mended, std::size_t count, std::string& old, NewFile& made) {
  FileSystem& fs = platform.files;
  old = first_line(fs, mended.handle);
  if (std::string failure = make_beside(platform, name, access, made); !failure.empty()) {
    return failure;
  }
  std::uint32_t error = write_all(fs, made.handle, std::to_string(count));
  std::string block(KIT_BLOCK, '\0');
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
    error = write_all(fs, made.handle, std::string_view(block.data(), got));
  }
  return error == 0 ? std::string() : "the mended file cannot be written: " + error_phrase(error);
}

// A fortune file that is a copied collection or its index, made again by the import in
// memory, into `made`.
Mend mend_collection(KitPlatform& platform, const std::string& name, const Original& original,
                     const FileAccess& access, NewFile& made) {
  std::string bytes;
  if (std::string failure = read_original(platform.files, original, MOST_MENDED_BYTES, bytes);
      !failure.empty()) {
    return {failure};
  }
  std::string made_bytes;
  std::string what;
  if (is_unix_collection(bytes)) {
    auto [import_made, sentence] = imported(bytes, FORTUNE_FILE, false);
    made_bytes = std::move(import_made);
    what = made_bytes.empty() ? "it is a Unix fortune collection, but " + sentence
                              : "made again by the import from the Unix fortune collection it "
                                "held, " +
                                    sentence;
  } else {
    const std::string collection(INDEXED_COLLECTION);
    Original source;
    if (!open_original(platform, collection, MOST_MENDED_BYTES, source).empty()) {
      return {
          "it is the index of a Unix fortune collection, not the collection; make the "
          "fortune file from the collection with quorlith-import"};
    }
    std::string source_bytes;
    const std::string failure =
        read_original(platform.files, source, MOST_MENDED_BYTES, source_bytes);
    platform.files.close(source.handle);
    if (!failure.empty()) {
      return {
          "it is the index of a Unix fortune collection, not the collection; make the "
          "fortune file from the collection with quorlith-import"};
    }
    auto [import_made, sentence] = imported(source_bytes, collection, index_says_rotated(bytes));
    made_bytes = std::move(import_made);
    what = made_bytes.empty()
               ? "it is the index of the collection \"" + collection + "\", but " + sentence
               : "made again by the import from the collection \"" + collection +
                     "\" that it was the index of, " + sentence;
  }
  if (made_bytes.empty()) {
    return {what};
  }
  if (std::string failure = make_beside(platform, name, access, made); !failure.empty()) {
    return {failure};
  }
  std::uint32_t error = write_all(platform.files, made.handle, made_bytes);
  if (const int closed = platform.files.close(made.handle); error == 0 && closed != 0) {
    error = error_number_for_code(closed);
  }
  made.handle = -1;
  if (error != 0) {
    return {"the mended file cannot be written: " + error_phrase(error)};
  }
  return {what, true};
}

// Mends the open `original` of `name` into `made`.
Mend mend_file(KitPlatform& platform, const std::string& name, const Original& original,
               const FileAccess& access, RunModes modes, NewFile& made) {
  NewFile mended;
  if (std::string failure = make_beside(platform, name, access, mended); !failure.empty()) {
    return {failure};
  }
  TextMending done;
  Seen seen;
  if (std::string failure = mend_as_read(platform, original, mended, done, seen);
      !failure.empty()) {
    drop(platform, mended);
    return {failure};
  }
  const bool fortunes = name == FORTUNE_FILE;
  if (fortunes &&
      ((seen.unix_separator && !seen.separator) || is_collection_index(seen.head, seen.size))) {
    drop(platform, mended);
    return mend_collection(platform, name, original, access, made);
  }
  std::string changes = text_changes(done);
  if (const auto count =
          fortunes ? mended_count(platform.files, mended.handle, modes) : std::nullopt) {
    std::string old;
    const std::string failure = with_count(platform, name, access, mended, *count, old, made);
    drop(platform, mended);
    if (!failure.empty()) {
      return {failure};
    }
    changes += (changes.empty() ? "" : " and ") + std::string("the count line set from ") +
               quoted(old) + " to " + grouped(*count) + ", the number of entries";
  } else if (changes.empty()) {
    drop(platform, mended);
    return {};
  } else {
    made = std::exchange(mended, {});
  }
  const int closed = platform.files.close(made.handle);
  made.handle = -1;
  if (closed != 0) {
    return {"the mended file cannot be written: " + error_phrase(error_number_for_code(closed))};
  }
  return {changes, true};
}

// The line for `name`, or "" when it needs none; `changed` is set when the file changed while
// it was mended.
std::string fix_file(KitPlatform& platform, const std::string& name, RunModes modes, bool& changed,
                     bool& replaced) {
  const auto not_mended = [&name](std::string_view why) {
    return name + ": Not mended by --fix: " + std::string(why) + ".";
  };
  NameFacts facts;
  if (const int code = platform.files.look_up_name(name, facts); code == FAILED_WITHOUT_CODE) {
    // A file system that cannot tell kinds apart: the open decides what is read, and
    // nothing is written through the name even so, since the mend only creates and renames.
    facts.kind = NameKind::regular_file;
  } else if (code != 0) {
    return not_mended("what the name is cannot be told: " +
                      error_phrase(error_number_for_code(code)));
  }
  if (facts.kind == NameKind::symbolic_link) {
    return not_mended(
        "it is a symbolic link, which --fix does not follow; mend the file it leads to");
  }
  if (facts.kind != NameKind::regular_file) {
    return {};  // missing, or a FIFO or device, which the check's findings name
  }
  Original original;
  if (const std::string failure = open_original(platform, name, MOST_MENDED_BYTES, original);
      !failure.empty()) {
    return not_mended(failure);
  }
  bool owner_left = false;
  const FileAccess access = access_for(platform.directory, name, original.facts,
                                       platform.process.runs_as_superuser(), owner_left);
  NewFile made;
  const Mend mend = mend_file(platform, name, original, access, modes, made);
  Replacement done;
  if (mend.mended) {
    done = replace_file(platform, name, original, access, made);
  }
  drop(platform, made);
  if (original.handle >= 0) {
    platform.files.close(original.handle);
  }
  changed = changed || done.changed;
  if (!mend.mended) {
    return mend.what.empty() ? std::string() : not_mended(mend.what);
  }
  if (!done.failure.empty()) {
    return not_mended(done.failure);
  }
  replaced = true;
  std::string line =
      name + ": Mended by --fix: " + mend.what + "; the original is kept as " + done.kept + ".";
  if (owner_left) {
    line += " " + owner_left_text(name, original.facts) + ".";
  }
  return line;
}

}  // namespace

void note_fix_refusals(KitPlatform& platform, std::vector<Finding>& findings) {
  for (const std::string_view input : INPUT_FILES) {
    const std::string name(input);
    FileFacts facts;
    NameFacts kind;
    std::string refused;
    if (platform.files.look_up_name(name, kind) == 0 && kind.kind == NameKind::symbolic_link) {
      refused = "the name is a symbolic link, which it does not follow; mend the file it leads to";
    } else if (platform.directory.describe_name(name, facts) == 0 &&
               facts.size > MOST_MENDED_BYTES) {
      refused =
          "the file is larger than " + grouped(MOST_MENDED_BYTES) + " bytes, the most it mends";
    }
    for (Finding& finding : findings) {
      if (finding.file == name) {
        finding.fix_refused = refused;
      }
    }
  }
}

FixReport fix_board(KitPlatform& platform) {
  BoardCheck board = check_board(platform.files);
  std::vector<bool> has_findings(INPUT_FILES.size(), false);
  for (const Finding& finding : board.findings) {
    for (std::size_t i = 0; i < INPUT_FILES.size(); ++i) {
      has_findings[i] = has_findings[i] || finding.file == INPUT_FILES[i];
    }
  }
  FixReport report;
  bool replaced = false;
  for (std::size_t i = 0; i < INPUT_FILES.size(); ++i) {
    if (!has_findings[i]) {
      continue;
    }
    if (std::string line =
            fix_file(platform, std::string(INPUT_FILES[i]), board.modes, report.changed, replaced);
        !line.empty()) {
      report.lines.push_back(std::move(line));
    }
  }
  if (!replaced) {
    report.unmended = std::move(board);
  }
  return report;
}

}  // namespace quorlith
