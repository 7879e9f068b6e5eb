// Sources arrive in pieces of any size; each is cut into lines, and each line, once cleaned,
// goes to the entry it belongs to. An entry is written or counted as left out as soon as the
// line "%" or the end of its source closes it, so no more than one entry is held at a time.
#include "kit/import/fortune_import.h"

#include <utility>

#include "board/board.h"
#include "board/text_format.h"
#include "runtime/text_files.h"

namespace quorlith {
namespace {

constexpr std::string_view SEPARATOR = SEPARATOR_LINE;

// The source's name as its labels show it, with no byte that would break a line.
std::string label_name(std::string_view name) {
  std::string shown(name);
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      c = '?';
    }
  }
  return shown;
}

char rot13(char c) {
  if ((c >= 'a' && c <= 'm') || (c >= 'A' && c <= 'M')) {
    return static_cast<char>(c + 13);
  }
  if ((c >= 'n' && c <= 'z') || (c >= 'N' && c <= 'Z')) {
    return static_cast<char>(c - 13);
  }
  return c;
}

// The lines in memory, for import_fortunes.
class LinesInMemory : public FortuneLines {
 public:
  explicit LinesInMemory(std::vector<std::string>& lines) : lines_(lines) {}
  std::uint32_t put(std::string_view line) override {
    lines_.emplace_back(line);
    return 0;
  }

 private:
  std::vector<std::string>& lines_;
};

}  // namespace

FortuneImport::FortuneImport(const ImportOptions& options, FortuneLines& out)
    : out_(out), entry_(options) {}

void FortuneImport::start_source(std::string_view name, bool rot13_text) {
  name_ = label_name(name);
  rot13_ = rot13_text;
  partial_.clear();
  line_number_ = 0;
  if (rot13_text) {
    result_.decoded.push_back(name_);
  }
}

bool FortuneImport::take(std::string_view bytes) {
  while (stop_ == ImportStop::none && !bytes.empty()) {
    const auto end = bytes.find(LF);
    const std::string_view piece = bytes.substr(0, end);
    // A CR that ends a line is no part of it, so a line may take one byte more than the limit
    // before it is known to be too long.
    if (partial_.size() + piece.size() > MAX_LINE_LENGTH + 1) {
      ++line_number_;
      stop_ = ImportStop::line_too_long;
      return false;
    }
    if (end == std::string_view::npos) {
      partial_.append(piece);
      return true;
    }
    ++line_number_;
    if (partial_.empty()) {
      take_line(piece);
    } else {
      partial_.append(piece);
      take_line(partial_);
      partial_.clear();
    }
    bytes.remove_prefix(end + 1);
  }
  return stop_ == ImportStop::none;
}

bool FortuneImport::end_source() {
  if (stop_ == ImportStop::none && !partial_.empty()) {
    ++line_number_;
    take_line(partial_);
    partial_.clear();
  }
  if (stop_ == ImportStop::none) {
    end_entry();
  }
  return stop_ == ImportStop::none;
}

bool FortuneImport::finish() {
  if (stop_ == ImportStop::none && result_.written > 0) {
    put(SEPARATOR);
  }
  return stop_ == ImportStop::none;
}

void FortuneImport::take_line(std::string_view line) {
  if (!line.empty() && line.back() == CR) {
    line.remove_suffix(1);
  }
  if (line.size() > MAX_LINE_LENGTH) {
    stop_ = ImportStop::line_too_long;
    return;
  }
  if (line.find('\0') != std::string_view::npos) {
    stop_ = ImportStop::not_text;
    return;
  }
  if (line == UNIX_SEPARATOR_LINE) {
    end_entry();
    return;
  }
  std::string rotated;
  if (rot13_) {
    rotated.assign(line);
    for (char& c : rotated) {
      c = rot13(c);
    }
    line = rotated;
  }
  clean_line(line, cleaned_);
  entry_.take(cleaned_);
}

// Writes the entry or counts why it is left out.
void FortuneImport::end_entry() {
  const EntryFate fate = entry_.fate();
  result_.read += fate == EntryFate::no_text ? 0 : 1;
  switch (fate) {
    case EntryFate::no_text:
      break;
    case EntryFate::holding_separator:
      ++result_.holding_separator;
      break;
    case EntryFate::too_wide:
      ++result_.too_wide;
      break;
    case EntryFate::too_long:
      ++result_.too_long;
      break;
    case EntryFate::written:
      write_entry();
      break;
  }
  entry_.clear();
}

// What the cleaning met counts only once the whole entry is written.
void FortuneImport::write_entry() {
  ++result_.written;
  if (!put(SEPARATOR) || !put(std::to_string(result_.written) + " " + name_)) {
    return;
  }
  for (const std::string& line : entry_.lines()) {
    if (!put(line)) {
      return;
    }
  }
  for (const auto& [code_point, times] : entry_.without_cp437()) {
    result_.without_cp437[code_point] += times;
  }
  result_.not_utf8 += entry_.not_utf8();
  result_.control_bytes += entry_.control_bytes();
}

bool FortuneImport::put(std::string_view line) {
  if (const std::uint32_t error = out_.put(line); error != 0) {
    write_error_ = error;
    stop_ = ImportStop::write_failed;
    return false;
  }
  return true;
}

ImportResult import_fortunes(const std::vector<FortuneSource>& sources,
                             const ImportOptions& options) {
  std::vector<std::string> lines;
  LinesInMemory out(lines);
  FortuneImport import(options, out);
  for (const FortuneSource& source : sources) {
    import.start_source(source.name, source.rot13);
    import.take(source.bytes);
    import.end_source();
  }
  import.finish();
  ImportResult result = import.result();
  result.lines = std::move(lines);
  result.lines.insert(result.lines.begin(), std::to_string(result.written));
  return result;
}

}  // namespace quorlith
