/*
 * Runs the shared writer template for PLAIN_COOKIE; errors reach the caller uncaught.
 */
#include "program/plain_cookie.h"

#include "program/display_file_writer.h"

namespace quorlith {

void write_plain_cookie(Runtime& runtime) {
  write_display_file<PLAIN_COOKIE>(runtime);
}

}  // namespace quorlith
