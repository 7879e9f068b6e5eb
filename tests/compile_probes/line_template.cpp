// A probe of the line templates, never part of a program: a write of QUORLITH_PROBE_TEXTS
// texts with the template QUORLITH_PROBE_TEMPLATE. A template with as many marks as texts
// compiles; one with another count must not.
#include "runtime/text_files.h"

namespace quorlith {

void probe_line_template(TextWriter& writer, Location where) {
#if QUORLITH_PROBE_TEXTS == 1
  writer.write_line(QUORLITH_PROBE_TEMPLATE, "text", where);
#else
  writer.write_line(QUORLITH_PROBE_TEMPLATE, "first", "second", where);
#endif
}

}  // namespace quorlith
