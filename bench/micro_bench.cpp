// Micro-benchmarks of the inner loops of a run: reading lines through the 128-byte read block,
// skipping them there as the scan for the drawn entry does, and converting the leading number
// of a line. The file is served from memory, so the
// figures are the program's own work per line, without the cost of the system calls.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "runtime/number.h"
#include "runtime/run_time_error.h"
#include "runtime/text_files.h"

namespace quorlith {
namespace {

constexpr int HANDLE = 3;
constexpr int INVALID_FUNCTION = 1;

// One read-only file in memory.
class MemoryFile : public FileSystem {
 public:
  explicit MemoryFile(std::string bytes) : bytes_(std::move(bytes)) {}

  int open_read(const std::string&, int& handle) override {
    position_ = 0;
    handle = HANDLE;
    return 0;
  }
  int read(int, unsigned char* buffer, std::size_t size, std::size_t& got) override {
    got = std::min(size, bytes_.size() - position_);
    std::copy_n(bytes_.data() + position_, got, buffer);
    position_ += got;
    return 0;
  }
  int seek(int, std::uint64_t offset) override {
    position_ = static_cast<std::size_t>(offset);
    return 0;
  }
  int close(int) override { return 0; }
  int open_board_file(const std::string& name, BoardOpen how, int& handle) override {
    return open_plainly(name, how, handle);
  }
  int open_write(const std::string&, int&) override { return INVALID_FUNCTION; }
  int create(const std::string&, int&) override { return INVALID_FUNCTION; }
  int write(int, const unsigned char*, std::size_t, std::size_t&) override {
    return INVALID_FUNCTION;
  }
  int set_length(int, std::uint64_t) override { return INVALID_FUNCTION; }
  int lock_for_writing(int) override { return INVALID_FUNCTION; }
  int identify_handle(int, FileId&) override { return INVALID_FUNCTION; }
  int identify_name(const std::string&, FileId&) override { return INVALID_FUNCTION; }

  std::size_t size() const { return bytes_.size(); }

 private:
  std::string bytes_;
  std::size_t position_ = 0;
};

// About 64 KiB of CR LF lines of `length` bytes each.
std::string lines_of(std::size_t length) {
  const std::string line = std::string(length, 'a') + "\r\n";
  std::string text;
  while (text.size() < 65536) {
    text += line;
  }
  return text;
}

// Reads every line of the file with read_line, or passes it with skip_line as the scan for the
// drawn entry does.
void lines_through_file(benchmark::State& state, bool skipping) {
  MemoryFile file(lines_of(static_cast<std::size_t>(state.range(0))));
  FileTable files(file);
  std::int64_t lines = 0;
  for (auto _ : state) {
    TextReader& reader = files.open_input(1, "lines.txt", UNREPORTED);
    try {
      for (;;) {
        if (skipping) {
          benchmark::DoNotOptimize(reader.skip_line("*", UNREPORTED));
        } else {
          benchmark::DoNotOptimize(reader.read_line(UNREPORTED));
        }
        ++lines;
      }
    } catch (const RunTimeError&) {
      // the end of the file
    }
    files.close_file(1, UNREPORTED);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.size()));
  state.SetItemsProcessed(lines);
}
// Short lines as in a count line or a separator, typical fortune lines, and a long one that
// spans many read blocks.
BENCHMARK_CAPTURE(lines_through_file, read_line, false)->Arg(1)->Arg(60)->Arg(1000);
BENCHMARK_CAPTURE(lines_through_file, skip_line, true)->Arg(1)->Arg(60)->Arg(1000);

const std::vector<std::string> NUMBER_TEXTS = {
    "3",                       // a run mode
    "  4400 fortunes follow",  // a count line with text after the number
    "3.14159265358979323846",  // more digits than are kept
    "1.5e-300",                // a large power of ten
    "&HFFFF",                  // the radix form
    "* not a number",          // no number at all
};

void parse_number_and_store(benchmark::State& state) {
  const std::string& text = NUMBER_TEXTS[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(text);
  for (auto _ : state) {
    benchmark::DoNotOptimize(store_single(parse_number(text), UNREPORTED));
  }
}
BENCHMARK(parse_number_and_store)->DenseRange(0, static_cast<int>(NUMBER_TEXTS.size()) - 1);

}  // namespace
}  // namespace quorlith

BENCHMARK_MAIN();
