// The board as it will read once --fix has mended one of its input files: a file system
// over the host's in which that file's name reads the mended file, written beside it and not
// yet in its place, so that the check reads it as the program will.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace quorlith {

// The file system `fs` with the name `name` reading the file open under the handle `mended`
// (a handle of `fs` that reads, such as one create_new gives), from its start. The name can
// be neither written nor created; everything else goes to `fs`, which the check only reads
// and probes.
class MendedInput : public FileSystem {
 public:
  MendedInput(FileSystem& fs, std::string name, int mended)
      : fs_(fs), name_(std::move(name)), mended_(mended) {}

  int open_read(const std::string& name, int& handle) override {
    if (name != name_) {
      return fs_.open_read(name, handle);
    }
    handle = OWN_HANDLES + next_++;
    positions_.emplace_back(handle, 0);
    return 0;
  }
  int open_write(const std::string& name, int& handle) override {
    return name == name_ ? CODE_ACCESS_DENIED : fs_.open_write(name, handle);
  }
  int create(const std::string& name, int& handle) override {
    return name == name_ ? CODE_ACCESS_DENIED : fs_.create(name, handle);
  }
  // The mended file is the check's own, made beside the original; every other name opens by
  // the board's file rule of `fs`, as a run opens it.
  int open_board_file(const std::string& name, BoardOpen how, int& handle) override {
    return name == name_ ? open_plainly(name, how, handle) : fs_.open_board_file(name, how, handle);
  }
  int read(int handle, unsigned char* buffer, std::size_t size, std::size_t& got) override {
    std::uint64_t* position = position_of(handle);
    if (position == nullptr) {
      return fs_.read(handle, buffer, size, got);
    }
    if (const int code = fs_.seek(mended_, *position); code != 0) {
      return code;
    }
    const int code = fs_.read(mended_, buffer, size, got);
    *position += got;
    return code;
  }
  int write(int handle, const unsigned char* data, std::size_t size, std::size_t& put) override {
    return position_of(handle) != nullptr ? CODE_ACCESS_DENIED : fs_.write(handle, data, size, put);
  }
  int seek(int handle, std::uint64_t offset) override {
    std::uint64_t* position = position_of(handle);
    if (position == nullptr) {
      return fs_.seek(handle, offset);
    }
    *position = offset;
    return 0;
  }
  int set_length(int handle, std::uint64_t length) override {
    return position_of(handle) != nullptr ? CODE_ACCESS_DENIED : fs_.set_length(handle, length);
  }
  int close(int handle) override {
    const auto own = std::find_if(positions_.begin(), positions_.end(),
                                  [handle](const auto& open) { return open.first == handle; });
    if (own == positions_.end()) {
      return fs_.close(handle);
    }
    positions_.erase(own);
    return 0;
  }
  int lock_for_writing(int handle) override {
    return position_of(handle) != nullptr ? CODE_ACCESS_DENIED : fs_.lock_for_writing(handle);
  }
  int identify_handle(int handle, FileId& id) override {
    return fs_.identify_handle(position_of(handle) != nullptr ? mended_ : handle, id);
  }
  int identify_name(const std::string& name, FileId& id) override {
    return fs_.identify_name(name, id);
  }
  int look_up_name(const std::string& name, NameFacts& facts) override {
    return fs_.look_up_name(name, facts);
  }
  int may_create(const std::string& name) override { return fs_.may_create(name); }

 private:
  // Far above the handles a real file system gives, so the two never meet.
  static constexpr int OWN_HANDLES = 0x3FFF0000;

  std::uint64_t* position_of(int handle) {
    for (auto& [own, position] : positions_) {
      if (own == handle) {
        return &position;
      }
    }
    return nullptr;
  }

  FileSystem& fs_;
  std::string name_;
  int mended_;
  std::vector<std::pair<int, std::uint64_t>> positions_;
  int next_ = 0;
};

}  // namespace quorlith
