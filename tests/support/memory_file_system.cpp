/*
 * Plays the file system, the console and the process for tests, all in memory. Bytes live in
 * files_ by name, and an open handle holds a name, a position and its access, so reads and writes
 * find their file again by that name. Calls that can be faulted ask fault_for before they touch
 * any bytes, and those that keep a CallRecord add it first: a failed call is on record yet changes
 * no bytes. Rename, exchange and remove are neither faulted nor put in calls_;
 * MemoryDirectoryCalls wraps them and keeps lists of its own.
 */
#include "support/memory_file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "platform/board_file_rule.h"

namespace quorlith::testing {

// Adding a name again replaces its bytes in place: owner, group, permissions, id and open handles
// stay as they were.
void MemoryFileSystem::add_file(const std::string& name, std::string_view bytes, bool read_only) {
  File& file = files_[name];
  file.bytes = std::string(bytes);
  file.read_only = read_only;
  file.directory = false;
  // One counter serves all files, so a later change has a higher number than an earlier one,
  // whichever file it hit.
  file.modified = ++changes_;
}

// Clears `facts` first, so nothing of an earlier lookup survives a false return. Asking may also
// give the file its id, through id_of.
bool MemoryFileSystem::facts_of(const std::string& name, FileFacts& facts) {
  facts = FileFacts{};
  facts.owner_known = true;
  // The working directory has no entry in files_, so its facts are made up here, without an id.
  if (name == ".") {
    facts.directory = true;
    facts.owner = directory_owner;
    facts.permissions = 0755;
    return true;
  }
  const auto file = files_.find(name);
  if (file == files_.end()) {
    return false;
  }
  facts.id = id_of(name);
  facts.size = file->second.bytes.size();
  facts.modified = file->second.modified;
  facts.owner = file->second.owner;
  facts.group = file->second.group;
  facts.permissions = file->second.permissions;
  facts.directory = file->second.directory;
  return true;
}

// The file must exist: at() throws for an unknown name instead of adding an empty file.
void MemoryFileSystem::set_owner(const std::string& name, std::uint32_t owner, std::uint32_t group,
                                 std::uint32_t permissions) {
  File& file = files_.at(name);
  file.owner = owner;
  file.group = group;
  file.permissions = permissions;
}

// Replaces the whole entry, so a name used before loses its bytes, its owner and its change count.
void MemoryFileSystem::add_directory(const std::string& name) {
  files_[name] = File{"", false, true};
}

bool MemoryFileSystem::exists(const std::string& name) const {
  return files_.count(name) != 0;
}

// The map keeps its keys in order, which is what sorts the result.
std::vector<std::string> MemoryFileSystem::names() const {
  std::vector<std::string> found;
  for (const auto& [name, file] : files_) {
    found.push_back(name);
  }
  return found;
}

std::string MemoryFileSystem::contents(const std::string& name) const {
  const auto file = files_.find(name);
  // EXPECT_NE marks the test as failed but does not leave the function, so the next line still
  // needs an answer for a missing file.
  EXPECT_NE(file, files_.end()) << "no file " << name;
  return file == files_.end() ? std::string() : file->second.bytes;
}

// The new fault starts with nothing seen, so calls made before this one do not count towards its
// `nth`.
void MemoryFileSystem::fail(const Fault& fault) {
  faults_.push_back(ArmedFault{fault});
}

std::vector<CallRecord> MemoryFileSystem::calls_on(const std::string& name) const {
  std::vector<CallRecord> result;
  std::copy_if(calls_.begin(), calls_.end(), std::back_inserter(result),
               [&name](const CallRecord& record) { return record.name == name; });
  return result;
}

// Code 0 makes it a short write instead of an error, and the 0 for `take` goes unused while `text`
// is set, because write() then works out the length from where the text stands.
Fault Fault::disk_full_before(std::string file, std::string text) {
  Fault fault(Call::write, 1, 0, false, 0, std::move(file));
  fault.text = std::move(text);
  return fault;
}

// Finds the fault that hits this call, or null. Faults are tried in the order they were added, and
// the first to fire ends the search, so those after it do not count the call: of two faults with
// `nth` 1 on the same kind of call, the first hits call one and the second hits call two. The
// pointer leads into faults_, so use it before fail() adds another.
const MemoryFileSystem::ArmedFault* MemoryFileSystem::fault_for(Call call, const std::string& name,
                                                                std::string_view data) {
  for (ArmedFault& armed : faults_) {
    if (armed.fault.call != call || armed.spent ||
        (!armed.fault.name.empty() && armed.fault.name != name) ||
        (!armed.fault.text.empty() && data.find(armed.fault.text) == std::string_view::npos)) {
      continue;
    }
    ++armed.seen;
    // With `nth` 2, a persistent fault passes the first matching call and fires on the second,
    // third and later ones; a plain one fires on the second and is then spent.
    if (armed.seen == armed.fault.nth || (armed.fault.persistent && armed.seen > armed.fault.nth)) {
      armed.spent = !armed.fault.persistent;
      return &armed;
    }
  }
  return nullptr;
}

std::string MemoryFileSystem::name_of(int handle) const {
  const auto open = handles_.find(handle);
  return open == handles_.end() ? std::string() : open->second.name;
}

// Common path of the three ways to open. `handle` is set only on success. A file that exists keeps
// its bytes, under create too.
int MemoryFileSystem::open(Call call, const std::string& name, bool writing, int& handle) {
  calls_.push_back(CallRecord{call, name, 0, 0});
  if (const ArmedFault* armed = fault_for(call, name)) {
    return armed->fault.code;
  }
  auto file = files_.find(name);
  // Only a missing file is a new name, so create still opens an existing one after
  // deny_new_files().
  if (call == Call::create && file == files_.end() && new_files_denied_) {
    return CODE_ACCESS_DENIED;
  }
  if (call == Call::create && file == files_.end()) {
    file = files_.emplace(name, File{}).first;
  }
  if (file == files_.end()) {
    return CODE_FILE_NOT_FOUND;
  }
  // A directory is refused here only for writing; opened for reading, it gets a handle and fails
  // in read().
  if (writing && (file->second.read_only || file->second.directory)) {
    return CODE_ACCESS_DENIED;
  }
  // Numbers only go up, so a closed handle's number is not given out again and its late use is
  // noticed.
  handle = next_handle_++;
  handles_[handle] = Handle{name, writing};
  return 0;
}

int MemoryFileSystem::open_read(const std::string& name, int& handle) {
  return open(Call::open_read, name, false, handle);
}

int MemoryFileSystem::open_write(const std::string& name, int& handle) {
  return open(Call::open_write, name, true, handle);
}

int MemoryFileSystem::create(const std::string& name, int& handle) {
  return open(Call::create, name, true, handle);
}

int MemoryFileSystem::create_for_update(const std::string& name, int& handle) {
  const int code = open(Call::create, name, true, handle);
  // The right to read is added after the open, which leaves the record and the faults those of a
  // plain create.
  if (code == 0) {
    handles_[handle].reads_too = true;
  }
  return code;
}

int MemoryFileSystem::read(int handle, unsigned char* buffer, std::size_t size, std::size_t& got) {
  got = 0;
  const std::string name = name_of(handle);
  calls_.push_back(CallRecord{Call::read, name, size, 0});
  if (const ArmedFault* armed = fault_for(Call::read, name)) {
    return armed->fault.code;
  }
  const auto open = handles_.find(handle);
  // A handle opened for writing cannot read, unless create_for_update made it.
  if (open == handles_.end() || (open->second.writing && !open->second.reads_too)) {
    return CODE_INVALID_HANDLE;
  }
  const File& file = files_.at(name);
  if (file.directory) {
    return CODE_ACCESS_DENIED;
  }
  // A position past the end is pulled back to the end, which keeps the subtraction below from
  // wrapping around. In a file of 10 bytes, a read of 5 at position 8 gets 2, and one at position
  // 12 gets 0, the end of the file.
  const std::uint64_t position = std::min<std::uint64_t>(open->second.position, file.bytes.size());
  got = std::min<std::size_t>(size, file.bytes.size() - static_cast<std::size_t>(position));
  std::copy_n(file.bytes.begin() + static_cast<std::ptrdiff_t>(position), got, buffer);
  open->second.position = position + got;
  // Still this call's record, since nothing above adds another.
  calls_.back().done = got;
  return 0;
}

// Writes at the handle's position, over what is there, and grows the file when needed. A short
// write returns 0 as a full one does, so the caller has to compare `put` with `size`.
int MemoryFileSystem::write(int handle, const unsigned char* data, std::size_t size,
                            std::size_t& put) {
  put = 0;
  const std::string name = name_of(handle);
  calls_.push_back(CallRecord{Call::write, name, size, 0});
  std::size_t take = size;
  const std::string_view bytes_given(reinterpret_cast<const char*>(data), size);
  if (const ArmedFault* armed = fault_for(Call::write, name, bytes_given)) {
    if (armed->fault.code != 0) {
      return armed->fault.code;
    }
    // The fault matched because the data holds its text, so find() succeeds: for the text "END", a
    // write of "abcEND" takes 3 bytes.
    take = armed->fault.text.empty() ? std::min(size, armed->fault.take)
                                     : bytes_given.find(armed->fault.text);
  }
  const auto open = handles_.find(handle);
  if (open == handles_.end() || !open->second.writing) {
    return CODE_INVALID_HANDLE;
  }
  files_.at(name).modified = ++changes_;
  std::string& bytes = files_.at(name).bytes;
  const auto position = static_cast<std::size_t>(open->second.position);
  // Growing fills any gap after a seek with zero bytes: 3 bytes, position 5 and 2 to write give a
  // length of 7, with zeros at 3 and 4.
  if (bytes.size() < position + take) {
    bytes.resize(position + take);
  }
  std::copy_n(data, take, bytes.begin() + static_cast<std::ptrdiff_t>(position));
  open->second.position += take;
  put = take;
  calls_.back().done = take;
  return 0;
}

int MemoryFileSystem::seek(int handle, std::uint64_t offset) {
  const std::string name = name_of(handle);
  calls_.push_back(CallRecord{Call::seek, name, static_cast<std::size_t>(offset), 0});
  if (const ArmedFault* armed = fault_for(Call::seek, name)) {
    return armed->fault.code;
  }
  const auto open = handles_.find(handle);
  if (open == handles_.end()) {
    return CODE_INVALID_HANDLE;
  }
  // Not checked against the file's size: read() and write() each deal with a position past the
  // end.
  open->second.position = offset;
  return 0;
}

int MemoryFileSystem::set_length(int handle, std::uint64_t length) {
  const std::string name = name_of(handle);
  calls_.push_back(CallRecord{Call::set_length, name, static_cast<std::size_t>(length), 0});
  if (const ArmedFault* armed = fault_for(Call::set_length, name)) {
    return armed->fault.code;
  }
  const auto open = handles_.find(handle);
  if (open == handles_.end() || !open->second.writing) {
    return CODE_INVALID_HANDLE;
  }
  // Cuts the end off or adds zero bytes; the positions of open handles stay where they are.
  files_.at(name).bytes.resize(static_cast<std::size_t>(length));
  files_.at(name).modified = ++changes_;
  return 0;
}

int MemoryFileSystem::close(int handle) {
  // The name has to be taken before the handle goes, since the record and the fault both need it.
  const std::string name = name_of(handle);
  calls_.push_back(CallRecord{Call::close, name, 0, 0});
  const auto open = handles_.find(handle);
  if (open == handles_.end()) {
    return CODE_INVALID_HANDLE;
  }
  handles_.erase(open);  // a failing close still releases the handle, as on a real system
  if (const ArmedFault* armed = fault_for(Call::close, name)) {
    return armed->fault.code;
  }
  return 0;
}

void StringConsole::write_line(std::string_view line) {
  text.append(line);
  text.push_back('\n');
}

void StringConsole::write(std::string_view bytes) {
  text.append(bytes);
}

// Both refusals come before the first change, so a failed rename leaves everything in place.
int MemoryFileSystem::rename(const std::string& from, const std::string& to, bool replace) {
  const auto source = files_.find(from);
  if (source == files_.end()) {
    return CODE_FILE_NOT_FOUND;
  }
  if (!replace && files_.count(to) != 0) {
    return CODE_FILE_EXISTS;
  }
  File moved = source->second;
  files_.erase(source);
  files_[to] = std::move(moved);
  // The replaced file's id must not pass to the moved one. If `from` has id 3 and `to` has 5, `to`
  // ends with 3; if `from` had none yet, id_of makes a fresh one when asked.
  ids_.erase(to);
  if (const auto id = ids_.find(from); id != ids_.end()) {
    ids_[to] = id->second;
    ids_.erase(id);
  }
  for (auto& [number, open] : handles_) {
    if (open.name == from) {
      open.name = to;
    }
  }
  return 0;
}

int MemoryFileSystem::exchange(const std::string& first, const std::string& second) {
  if (files_.count(first) == 0 || files_.count(second) == 0) {
    return CODE_FILE_NOT_FOUND;
  }
  std::swap(files_[first], files_[second]);
  // id_of gives an id to a file that has none yet, so there are two to swap: with 1 and 2 before,
  // `first` ends with 2 and `second` with 1.
  const FileId first_id = id_of(first);
  const FileId second_id = id_of(second);
  ids_[first] = second_id.file;
  ids_[second] = first_id.file;
  for (auto& [number, open] : handles_) {
    if (open.name == first || open.name == second) {
      // Each handle is visited once and flipped once, so no handle is turned back to the name it
      // had.
      open.name = open.name == first ? second : first;
    }
  }
  return 0;
}

int MemoryFileSystem::remove(const std::string& name) {
  return files_.erase(name) == 1 ? 0 : CODE_FILE_NOT_FOUND;
}

int MemoryDirectoryCalls::rename_file(const std::string& from, const std::string& to,
                                      bool replace) {
  // The hook runs before the rename looks at the files, so what a test changes there decides the
  // outcome. The attempt is listed even when it then fails.
  if (before_rename) {
    before_rename(from, to);
  }
  renamed.push_back(from + " -> " + to);
  return fs_.rename(from, to, replace);
}

int MemoryDirectoryCalls::exchange_files(const std::string& from, const std::string& to) {
  // Checked first, so a missing exchange neither runs the hook nor leaves an entry in `renamed`.
  if (no_exchange) {
    return FAILED_WITHOUT_CODE;
  }
  if (before_rename) {
    before_rename(from, to);
  }
  renamed.push_back(from + " <-> " + to);
  return fs_.exchange(from, to);
}

int MemoryDirectoryCalls::remove_file(const std::string& name) {
  removed.push_back(name);
  return fs_.remove(name);
}

// For "logs/a.txt" the slash is at 4 and the base at 5, which gives "logs/.a.txt.1.tmp"; without a
// slash the name starts with the dot. `name` is set only when the file was made.
int MemoryDirectoryCalls::create_new(const std::string& beside, int& handle, std::string& name) {
  const auto slash = beside.find_last_of('/');
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  std::string candidate;
  // A taken name must be stepped over, because create would open the existing file instead of
  // refusing it. Each try uses up a number.
  do {
    candidate =
        beside.substr(0, base) + "." + beside.substr(base) + "." + std::to_string(++made) + ".tmp";
  } while (fs_.exists(candidate));
  if (const int code = fs_.create_for_update(candidate, handle); code != 0) {
    return code;
  }
  created.push_back(candidate);
  name = candidate;
  return 0;
}

int MemoryDirectoryCalls::describe_handle(int handle, FileFacts& facts) {
  // A handle that is not open has the name "", and looking that up is what fails.
  return fs_.facts_of(fs_.handle_name(handle), facts) ? 0 : CODE_INVALID_HANDLE;
}

int MemoryDirectoryCalls::describe_name(const std::string& name, FileFacts& facts) {
  return fs_.facts_of(name, facts) ? 0 : CODE_FILE_NOT_FOUND;
}

// Only notes what was asked, as in "a.txt: 0644 owner 5:6"; the file's own owner and permissions
// do not change.
int MemoryDirectoryCalls::give_access(int handle, const FileAccess& access) {
  char permissions[8];
  std::snprintf(permissions, sizeof permissions, "0%o", access.permissions);
  std::string given = fs_.handle_name(handle) + ": " + permissions;
  if (access.give_owner) {
    given += " owner " + std::to_string(access.owner) + ":" + std::to_string(access.group);
  }
  access_given.push_back(given);
  return 0;
}

std::string MemoryFileSystem::handle_name(int handle) const {
  const auto open = handles_.find(handle);
  return open == handles_.end() ? std::string() : open->second.name;
}

// Hands out the input piece by piece; once input_read reaches its end, `got` is 0 with code 0,
// which is how the end of input shows. input_read must not exceed the input's size.
int MemoryProcess::read_input(unsigned char* buffer, std::size_t size, std::size_t& got) {
  got = std::min(size, input.size() - input_read);
  std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(input_read), got, buffer);
  input_read += got;
  return 0;
}

void MemoryProcess::write_output(std::string_view text) {
  output += text;
}

// The path is compared as a whole word and replaces the old one: nothing is joined or resolved. A
// refused path leaves `directory` alone.
int MemoryProcess::change_directory(const std::string& path) {
  if (path != "." && std::find(directories.begin(), directories.end(), path) == directories.end()) {
    return CODE_PATH_NOT_FOUND;
  }
  directory = path;
  return 0;
}

// Needs a handle open for writing. No lock is remembered, so a second lock on the same file
// succeeds too.
int MemoryFileSystem::lock_for_writing(int handle) {
  const std::string name = name_of(handle);
  calls_.push_back(CallRecord{Call::lock, name, 0, 0});
  if (const ArmedFault* armed = fault_for(Call::lock, name)) {
    return armed->fault.code;
  }
  const auto open = handles_.find(handle);
  return open == handles_.end() || !open->second.writing ? CODE_INVALID_HANDLE : 0;
}

// Gives a name its id at the first question and the same one afterwards. An alias is followed one
// step only, so same_file should be given the name that holds the id, not another alias.
FileId MemoryFileSystem::id_of(const std::string& name) {
  const auto alias = same_file_.find(name);
  const std::string& file = alias == same_file_.end() ? name : alias->second;
  // emplace leaves an existing id alone, and the counter moves only when one was made: the first
  // file asked about gets 1, the next 2.
  const auto [id, made] = ids_.emplace(file, next_id_ + 1);
  next_id_ += made ? 1 : 0;
  return FileId{1, id->second};
}

int MemoryFileSystem::identify_handle(int handle, FileId& id) {
  const std::string name = name_of(handle);
  calls_.push_back(CallRecord{Call::identify, name, 0, 0});
  if (const ArmedFault* armed = fault_for(Call::identify, name)) {
    return armed->fault.code;
  }
  if (handles_.count(handle) == 0) {
    return CODE_INVALID_HANDLE;
  }
  id = id_of(name);
  return 0;
}

// Not recorded among the calls: looking a name up neither opens nor changes its file.
int MemoryFileSystem::identify_name(const std::string& name, FileId& id) {
  // Shares Call::identify with identify_handle and look_up_name, so an `nth` counts the calls of
  // all three together.
  if (const ArmedFault* armed = fault_for(Call::identify, name)) {
    return armed->fault.code;
  }
  if (!exists(name)) {
    return CODE_FILE_NOT_FOUND;
  }
  id = id_of(name);
  return 0;
}

void MemoryFileSystem::same_file(const std::string& name, const std::string& existing) {
  same_file_[name] = existing;
}

int MemoryFileSystem::look_up_name(const std::string& name, NameFacts& facts) {
  if (const ArmedFault* armed = fault_for(Call::identify, name)) {
    return armed->fault.code;
  }
  // Facts from set_kind come first, so they win over "." and over a file of that name.
  if (const auto set = kinds_.find(name); set != kinds_.end()) {
    facts = set->second;
    return 0;
  }
  // A name found nowhere is no error: it returns 0 with the facts at their defaults.
  facts = NameFacts{};
  if (name == ".") {
    facts.kind = facts.leads_to = NameKind::directory;
    facts.resolved = "/board";
    return 0;
  }
  if (const auto file = files_.find(name); file != files_.end()) {
    facts.kind = facts.leads_to =
        file->second.directory ? NameKind::directory : NameKind::regular_file;
    facts.resolved = "/board/" + name;
  }
  return 0;
}

int MemoryFileSystem::may_create(const std::string& /*name*/) {
  return new_files_denied_ ? CODE_ACCESS_DENIED : 0;
}

// Only names given to set_kind are judged by the rule. A refusal returns before any open, so it
// leaves no CallRecord.
int MemoryFileSystem::open_board_file(const std::string& name, BoardOpen how, int& handle) {
  if (const auto set = kinds_.find(name); set != kinds_.end()) {
    const NameFacts& facts = set->second;
    // Links are judged for the account a tool asked for, or else for the running one.
    const std::optional<std::uint32_t> judge = links_followed_as ? links_followed_as : account;
    // With no account to judge by, only what the name leads to counts, and whose link it is plays
    // no part.
    const int refusal = judge ? board_file_refusal(facts, *judge)
                              : refusal_of_kind(facts.leads_to, facts.null_device);
    if (refusal != 0) {
      return refusal;
    }
  }
  return open_plainly(name, how, handle);
}

int MemoryFileSystem::running_user(std::uint32_t& user) {
  if (!account) {
    return FAILED_WITHOUT_CODE;
  }
  user = *account;
  return 0;
}

// Changes only what lookups tell; to be read, the name still needs its bytes from add_file.
void MemoryFileSystem::set_kind(const std::string& name, NameFacts facts) {
  kinds_[name] = std::move(facts);
}

}  // namespace quorlith::testing
