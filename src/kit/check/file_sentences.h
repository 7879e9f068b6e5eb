// The sentences on any board file as a run opens and reads it, on the display files and
// on the board's directory. Each is the sentence of one kind of
// finding, from the values that its kind fills.
#pragma once

#include <string>

#include "kit/check/check_findings.h"

namespace quorlith::sentences {

std::string cannot_open(const Finding& finding, const found::RunEndQuoting& values);
std::string cannot_open_for_writing(const found::RunEnds& values);
std::string line_feeds(const Finding& finding, const found::LineFeeds& values);
std::string hidden_by_end_of_text(const found::HiddenBytes& values);
std::string separator_look_alike(const found::LookAlikeLine& values);
std::string byte_order_mark(const Finding& finding, const found::NoValues& /*values*/);
std::string utf8_text(const Finding& finding, const found::Utf8Lines& values);
std::string input_not_a_file(const found::RunEndByName& values);
std::string cannot_create(const found::RunEnds& values);
std::string display_is_input(const found::RunEndQuoting& values);
std::string display_is_link(const found::LinkTarget& values);
std::string display_not_a_file(const found::ScreenNotAFile& values);
std::string link_refused(const found::RunEnds& values);
std::string display_not_identified(const found::RunEnds& values);
std::string directory_open_to_others(const found::DirectoryWriters& values);

}  // namespace quorlith::sentences
