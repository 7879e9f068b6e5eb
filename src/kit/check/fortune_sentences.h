// The sentences on "fortunes.dat": its count line and the draw, its entries and its lines,
// and the Unix collections a sysop may copy in its place. Each is the sentence of one kind of
// finding, from the values that its kind fills.
#pragma once

#include <string>

#include "kit/check/check_findings.h"

namespace quorlith::sentences {

std::string no_count_line(const found::RunEnds& values);
std::string unix_collection_too_long(const found::RunEndCounting& values);
std::string strfile_index(const found::Indexed& values);
std::string count_too_large(const found::RunEndQuoting& values);
std::string count_empty(const found::Draw& values);
std::string count_not_a_number(const found::Draw& values);
std::string count_reads_as_zero(const found::Draw& values);
std::string count_negative(const found::Draw& values);
std::string count_not_whole(const found::Draw& values);
std::string count_differs_from_entries(const found::Draw& values);
std::string entries_never_drawn(const found::Draw& values);
std::string skipped_line_is_separator(const found::Entry& values);
std::string entry_not_closed(const found::UnclosedEntry& values);
std::string reading_stops(const found::ReadingStops& values);
std::string unix_separators(const Finding& finding, const found::UnixSeparators& values);
std::string unix_fortune_file(const Finding& finding, const found::UnixSeparators& values);
std::string entry_too_tall(const found::TallEntry& values);
std::string entry_without_text(const found::Entry& values);
std::string entry_line_too_wide(const found::EntryWidth& values);

}  // namespace quorlith::sentences
