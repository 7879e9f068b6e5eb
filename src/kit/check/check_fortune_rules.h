// The rules of quorlith-check for "fortunes.dat": the count line and its draw over the day,
// the separator lines, and the entries as callers see them.
#pragma once

#include "kit/check/check_scans.h"

namespace quorlith {

void check_fortunes(Check& check);

}  // namespace quorlith
