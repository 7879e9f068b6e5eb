/*
 * Turns the values of one finding into the text a sysop reads: what is wrong, which runs end and
 * with what error, then the remedy. The functions keep no state and look at no file, so each
 * sentence is only as true as the values passed in.
 */
#include "kit/check/sharing_sentences.h"

#include <cstdint>

#include "board/board.h"
#include "kit/check/sentence_pieces.h"
#include "kit/common/report_text.h"
#include "platform/platform.h"

namespace quorlith::sentences {
namespace {

// Gives the predicate that lock_file_refused puts after its subject, so each phrase must start
// with a verb.
std::string what_it_is(NameKind kind) {
  switch (kind) {
    case NameKind::fifo:
      return "is a FIFO (named pipe)";
    case NameKind::device:
      return "is a device";
    case NameKind::directory:
      return "is a directory";
    case NameKind::symbolic_link:
      return "is a symbolic link that another account owns";
    case NameKind::regular_file:
      return "cannot be opened for writing by the account checked";
    // These two share the fallback wording; with no default label, a compiler can warn of a kind
    // left out.
    case NameKind::missing:
    case NameKind::other:
      break;
  }
  return "is neither a file nor a directory";
}

// Permission bits as chmod takes them: "0644".
std::string octal(std::uint32_t bits) {
  std::string text;
  // Takes three bits at a time from the top: 420 gives 0, 6, 4, 4. Bits above the lowest twelve
  // are dropped.
  for (int shift = 9; shift >= 0; shift -= 3) {
    text += static_cast<char>('0' + ((bits >> shift) & 07));
  }
  return text;
}

}  // namespace

std::string display_has_other_names(const found::RunEndCounting& values) {
  return "The file has " + count_of(values.lines, "name", "names") +
         " (hard links) in a directory that another account may write, which could have "
         "given any file, one of root's among them, a name here; a run refuses to write it, "
         "so " +
         runs_end(values.end) + ". Remove this name, and the next run creates the file.";
}

std::string lock_file_refused(const found::RunEndByName& values) {
  return "The screens' lock file " + what_it_is(values.name_kind) +
         ", which a run cannot take its turn by, so " + runs_end(values.end) +
         ". Remove it, and the next run makes it anew.";
}

// Takes no RunEnd, unlike the other two: the error is fixed here, since a run ends so only while
// somebody holds the lock.
std::string lock_file_readable(const found::LockBits& values) {
  const std::string lock_file(DISPLAY_LOCK_FILE);
  return "The screens' lock file " + lock_file + " may be opened for reading (permissions " +
         octal(values.permissions) +
         "), so an account that may only read the screens can take a read lock on it that "
         "holds every run for " +
         std::to_string(LOCK_WAIT_SECONDS) + " seconds and then ends it with " +
         error_phrase(ERROR_PROTECTED_OR_IN_USE) + ". Take its read bits away (`chmod a-r " +
         lock_file + "`).";
}

}  // namespace quorlith::sentences
