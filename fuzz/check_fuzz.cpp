// Fuzzes quorlith-check against the program: on any board the input describes (its files'
// bytes, what each name is beyond them, the account, a fault of the file system that both
// meet) and at the input's tick, the end that the check foresees for a run, the error and its
// place or the configuration message, is the end of the program's own run there.
//
// The input's layout is check_agreement.h's.
#include <cstdio>

#include "check_agreement.h"
#include "fuzz_check.h"
#include "kit/check/board_check.h"

namespace {

void print_end(const char* who, const quorlith::ForeseenEnd& end) {
  std::fprintf(stderr, "%s: error %u at %u%s\n", who, end.error, end.place,
               end.configuration_message ? ", the configuration message" : "");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const quorlith::fuzzing::HostileBoard board = quorlith::fuzzing::hostile_board_from(data, size);
  const quorlith::ForeseenEnd program = quorlith::fuzzing::program_end(board, board.board.tick);
  const quorlith::ForeseenEnd check =
      quorlith::foreseen_end(quorlith::fuzzing::check_of(board), board.board.tick);
  if (!(check == program)) {
    std::fprintf(stderr, "at tick %u\n", board.board.tick);
    print_end("the check foresees", check);
    print_end("the program ends with", program);
    FUZZ_FAIL("the check's foreseen end is the program's end");
  }
  return 0;
}
