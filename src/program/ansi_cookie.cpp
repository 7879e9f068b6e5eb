/*
 * Hands the runtime to the shared display-file template, with ANSI_COOKIE chosen at compile time.
 */
#include "program/ansi_cookie.h"

#include "program/display_file_writer.h"

namespace quorlith {

void write_ansi_cookie(Runtime& runtime) {
  write_display_file<ANSI_COOKIE>(runtime);
}

}  // namespace quorlith
