// The sentences on "vpq.txt", the configuration, and on "info.bbs", the banner's template. Each is
// the sentence of one kind of finding, from the values that its kind fills.
#pragma once

#include <string>

#include "kit/check/check_findings.h"

namespace quorlith::sentences {

std::string no_run_mode_line(const found::RunEnds& values);
std::string run_mode_too_large(const found::RunEndQuoting& values);
std::string run_mode_out_of_range(const found::RunModeRead& values);
std::string run_mode_writes_nothing(const found::RunModeRead& values);
std::string run_mode_not_whole(const found::RunModeRead& values);
std::string run_mode_written_oddly(const found::RunModeRead& values);
std::string configuration_line_short(const Finding& finding, const found::RunEndCounting& values);
std::string header_too_wide(const found::Width& values);
std::string frame_too_wide(const found::Width& values);
std::string template_line_too_wide(const found::Width& values);
std::string template_not_ended(const found::RunEnds& values);
std::string template_reading_stops(const found::RunEnds& values);

}  // namespace quorlith::sentences
