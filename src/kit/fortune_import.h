// quorlith-import: turns fortune files in the Unix format (entries between lines holding "%"
// alone) into a fortune file for the program, cleaned for an 80-column CP437 screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "kit/report_text.h"
#include "platform/platform.h"

namespace quorlith {

struct ImportOptions {
  std::size_t width = SCREEN_COLUMNS;  // entries with a wider line are left out
  std::size_t most_lines = 0;          // entries with more lines are left out; 0: no limit
};

struct FortuneSource {
  std::string name;   // as the labels show it: the file's base name, or "stdin"
  std::string bytes;  // the file as stored
};

struct ImportResult {
  // The fortune file: the count line, then for each entry a separator line, a label line
  // (its number and the source's name) and its text lines, then the closing separator.
  std::vector<std::string> lines;
  std::size_t read = 0;     // entries found; empty ones are no entries, as for the Unix tools
  std::size_t written = 0;  // equals the count line
  // Entries left out, each for the first of these reasons that holds.
  std::size_t holding_separator = 0;  // a line "*" alone would end the entry early
  std::size_t too_wide = 0;
  std::size_t too_long = 0;
  // In the entries written: characters that CP437 lacks, by code point, with how often each
  // was met; bytes that are no UTF-8, written as "?"; control bytes, left out.
  std::map<std::uint32_t, std::size_t> without_cp437;
  std::size_t not_utf8 = 0;
  std::size_t control_bytes = 0;
};

// Reads the sources in order. Each line is cleaned: UTF-8 becomes CP437 (a near ASCII form,
// such as "'" for a curly quote, or "?" where CP437 has no such character), backspace
// overstrikes are resolved to the character that remains visible, tabs are expanded to
// 8-column stops, other control bytes are left out, and trailing blanks are dropped.
ImportResult import_fortunes(const std::vector<FortuneSource>& sources,
                             const ImportOptions& options);

// The lines of the summary on standard error, without their line ends.
std::vector<std::string> import_summary(const ImportResult& result, std::string_view target,
                                        const ImportOptions& options);

// True when a file of the name `target` exists (also when it cannot be read).
bool target_taken(FileSystem& fs, const std::string& target);

// "DIR/.NAME.PROCESS.tmp" for the target "DIR/NAME": in the same directory, so the finished
// file can be renamed into place.
std::string temporary_name(const std::string& target, std::uint32_t process);

// The fortune file reaches the file system in writes of at most this many bytes; a line is
// never split between writes, so only a line longer than this makes a longer one.
inline constexpr std::size_t FORTUNE_WRITE_BLOCK = 65536;

// Writes `lines` as a DOS text file under `temporary`, then renames it to `target`,
// replacing an existing file only when `replace` holds. After any failure the temporary
// file is removed and `target` is as it was. Returns what failed, or "" on success.
std::string write_fortune_file(FileSystem& fs, DirectoryCalls& directory,
                               const std::vector<std::string>& lines, const std::string& target,
                               const std::string& temporary, bool replace);

}  // namespace quorlith
