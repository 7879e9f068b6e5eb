/*
 * Passes the runtime to the shared display-file writer, with PIPE_COOKIE fixed at compile time.
 */
#include "program/pipe_cookie.h"

#include "program/display_file_writer.h"

namespace quorlith {

void write_pipe_cookie(Runtime& runtime) {
  write_display_file<PIPE_COOKIE>(runtime);
}

}  // namespace quorlith
