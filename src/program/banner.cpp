/*
 * Runs the shared display-file template for BANNER; errors raised there pass through uncaught.
 */
#include "program/banner.h"

#include "program/display_file_writer.h"

namespace quorlith {

void write_banner(Runtime& runtime) {
  write_display_file<BANNER>(runtime);
}

}  // namespace quorlith
