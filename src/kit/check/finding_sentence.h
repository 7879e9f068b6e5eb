// The words of quorlith-check: every sentence it prints is put together from a finding's
// record, by the sentence of its kind.
#pragma once

#include <string>

#include "kit/check/check_findings.h"

namespace quorlith {

// The finding's sentence: one plain sentence ending in a full stop.
std::string finding_sentence(const Finding& finding);

// The finding as the tool prints it: "fortunes.dat:12: Sentence." or "vpq.txt: Sentence.".
std::string finding_text(const Finding& finding);

}  // namespace quorlith
