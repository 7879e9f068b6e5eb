// Test doubles for the platform seam: an in-memory file system that records every call and
// fails on demand, a console that keeps what it was shown, and a settable tick source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace quorlith::testing {

enum class Call {
  open_read,
  open_write,
  create,
  read,
  write,
  seek,
  set_length,
  close,
  lock,
  identify
};

struct CallRecord {
  Call call;
  std::string name;  // the file's name, for every call
  std::size_t size;  // bytes asked for (read, write) or the offset (seek, set_length)
  std::size_t done;  // bytes read or written
};

// A fault: the `nth` call of kind `call` (1 = the next one; counting starts when the fault
// is added), and every later one when `persistent`, fails with the DOS extended error
// `code`; with `code` 0 a write takes only `take` bytes instead.
struct Fault {
  Fault(Call failing, int nth_call, int error_code, bool every_later = false,
        std::size_t bytes_taken = 0, std::string file = {})
      : call(failing),
        nth(nth_call),
        code(error_code),
        persistent(every_later),
        take(bytes_taken),
        name(std::move(file)) {}
  // A full disk on `file` that takes every byte written to it before the first `text`, and
  // no more: the write that holds `text` stops right before it, however the bytes are split
  // into writes.
  static Fault disk_full_before(std::string file, std::string text);

  Call call;
  int nth;
  int code;
  bool persistent;
  std::size_t take;
  std::string name;  // when not empty, only calls on this file count
  std::string text;  // when not empty, only writes whose bytes hold it count
};

class MemoryFileSystem : public FileSystem {
 public:
  struct File {
    std::string bytes;
    bool read_only = false;
    bool directory = false;
    std::int64_t modified = 0;  // a count that every change of the bytes moves on
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
    std::uint32_t permissions = 0644;
  };

  void add_file(const std::string& name, std::string_view bytes, bool read_only = false);
  void add_directory(const std::string& name);
  bool exists(const std::string& name) const;
  // The names of every file and directory, sorted.
  std::vector<std::string> names() const;
  // The bytes of a file; fails the test when there is no such file.
  std::string contents(const std::string& name) const;
  void fail(const Fault& fault);
  // The facts of the file `name` (describe_name and describe_handle give them): its id, its
  // size, the count of its last change, owner, group and permissions; "." is a directory of
  // `directory_owner`. False when there is no such file.
  bool facts_of(const std::string& name, FileFacts& facts);
  void set_owner(const std::string& name, std::uint32_t owner, std::uint32_t group,
                 std::uint32_t permissions);
  std::uint32_t directory_owner = 0;
  // Moves a file to a new name; with `replace` false a taken name fails with
  // CODE_FILE_EXISTS. Returns 0 or the DOS extended error code, as the seam's calls do. The
  // file keeps its id and its open handles, as a renamed file keeps its inode.
  int rename(const std::string& from, const std::string& to, bool replace);
  // Swaps the files of two names, each keeping its id and its open handles.
  int exchange(const std::string& first, const std::string& second);
  int remove(const std::string& name);

  const std::vector<CallRecord>& calls() const { return calls_; }
  std::vector<CallRecord> calls_on(const std::string& name) const;
  std::size_t open_handles() const { return handles_.size(); }

  int open_read(const std::string& name, int& handle) override;
  int open_write(const std::string& name, int& handle) override;
  int create(const std::string& name, int& handle) override;
  // As create, recorded as one, but the handle reads too, as create_new's does.
  int create_for_update(const std::string& name, int& handle);
  int read(int handle, unsigned char* buffer, std::size_t size, std::size_t& got) override;
  int write(int handle, const unsigned char* data, std::size_t size, std::size_t& put) override;
  int seek(int handle, std::uint64_t offset) override;
  int set_length(int handle, std::uint64_t length) override;
  int close(int handle) override;
  // The name of the file open under `handle`, or "" when none is.
  std::string handle_name(int handle) const;

 private:
  struct Handle {
    std::string name;
    bool writing;
    std::uint64_t position = 0;
    bool reads_too = false;
  };
  struct ArmedFault {
    Fault fault;
    int seen = 0;
    bool spent = false;
  };
  const ArmedFault* fault_for(Call call, const std::string& name, std::string_view data = {});
  int open(Call call, const std::string& name, bool writing, int& handle);
  std::string name_of(int handle) const;

  std::map<std::string, File> files_;
  std::map<int, Handle> handles_;
  std::int64_t changes_ = 0;
  std::vector<ArmedFault> faults_;
  std::vector<CallRecord> calls_;
  int next_handle_ = 5;

 public:
  // A lock always succeeds at once unless a fault says otherwise; identify gives each name
  // an id of its own, except the names made one file by same_file.
  int lock_for_writing(int handle) override;
  int identify_handle(int handle, FileId& id) override;
  int identify_name(const std::string& name, FileId& id) override;
  // From now on `name` has the id of `existing`, as a link to it would; the bytes stay apart.
  void same_file(const std::string& name, const std::string& existing);

 private:
  FileId id_of(const std::string& name);
  std::map<std::string, std::string> same_file_;
  std::map<std::string, std::uint64_t> ids_;
  std::uint64_t next_id_ = 0;

 public:
  // Every name stands in the directory "/board": a file is a regular file (or a directory)
  // there, unless set_kind says what else it is; look_up_name fails only by a fault on
  // Call::identify.
  int look_up_name(const std::string& name, NameFacts& facts) override;
  // Refused with access denied once deny_new_files() was called, as create then is.
  int may_create(const std::string& name) override;
  // From now on look_up_name tells these facts of `name`, whether or not it holds bytes.
  void set_kind(const std::string& name, NameFacts facts);
  // The directory no longer takes new names: create of a missing file fails with access
  // denied, as in a directory that the process may not write.
  void deny_new_files() { new_files_denied_ = true; }
  // As the host's open: a name that set_kind made one the board's file rule refuses (a FIFO,
  // a device other than the null device, a directory, a link of another account than
  // `account` when that is set) fails with the rule's code and opens nothing; any other name
  // opens as open_read, open_write or create open it, so a directory of add_directory opens
  // for reading and fails at its first read.
  int open_board_file(const std::string& name, BoardOpen how, int& handle) override;
  // Keeps whose links a tool asked open_board_file to pass, which open_board_file then judges
  // the links that set_kind made by.
  void follow_links_as(std::uint32_t user) override { links_followed_as = user; }
  std::optional<std::uint32_t> links_followed_as;
  // The account running_user gives; none by default, as on a file system without accounts.
  int running_user(std::uint32_t& user) override;
  std::optional<std::uint32_t> account;

 private:
  std::map<std::string, NameFacts> kinds_;
  bool new_files_denied_ = false;
};

class StringConsole : public Console {
 public:
  void write_line(std::string_view line) override;
  void write(std::string_view bytes) override;
  std::string text;  // everything shown, a "\n" after each console line
};

// Renames and removes on a MemoryFileSystem, each recorded as "from -> to" or the name.
class MemoryDirectoryCalls : public DirectoryCalls {
 public:
  explicit MemoryDirectoryCalls(MemoryFileSystem& fs) : fs_(fs) {}
  int rename_file(const std::string& from, const std::string& to, bool replace) override;
  // Swaps the two files, recorded as "from <-> to"; fails with FAILED_WITHOUT_CODE, as a
  // file system without the call does, once `no_exchange` is set.
  int exchange_files(const std::string& from, const std::string& to) override;
  bool no_exchange = false;
  int remove_file(const std::string& name) override;
  // Names "DIR/.NAME.N.tmp" for "DIR/NAME", N counting the files made from 1, and steps over
  // a name that exists, as the random part of a real one would.
  int create_new(const std::string& beside, int& handle, std::string& name) override;
  int describe_handle(int handle, FileFacts& facts) override;
  int describe_name(const std::string& name, FileFacts& facts) override;
  // Records "handle's name: 0PERMISSIONS" and " owner USER:GROUP" when one is given.
  int give_access(int handle, const FileAccess& access) override;
  // Called with the two names before each rename, where a test plays the other program
  // that changes the directory while a tool works in it.
  std::function<void(const std::string& from, const std::string& to)> before_rename;
  std::vector<std::string> renamed;
  std::vector<std::string> removed;
  std::vector<std::string> created;
  std::vector<std::string> access_given;
  int made = 0;

 private:
  MemoryFileSystem& fs_;
};

// A tool's process in memory: standard input from a string, standard output into one, the
// working directory as a name that change_directory sets.
class MemoryProcess : public Process {
 public:
  int read_input(unsigned char* buffer, std::size_t size, std::size_t& got) override;
  void write_output(std::string_view text) override;
  int change_directory(const std::string& path) override;
  std::uint32_t process_number() override { return number; }
  bool runs_as_superuser() override { return superuser; }
  bool input_is_terminal() override { return terminal; }

  std::string input;
  bool terminal = false;  // standard input is a terminal
  std::size_t input_read = 0;
  std::string output;
  std::string directory = ".";
  std::vector<std::string> directories;  // the names that change_directory accepts
  std::uint32_t number = 4242;
  bool superuser = false;
};

class FixedClock : public TickSource {
 public:
  explicit FixedClock(std::uint32_t tick = 0) : tick_count(tick) {}
  std::uint32_t ticks() override { return tick_count; }
  std::uint32_t tick_count;
};

}  // namespace quorlith::testing
