// The pieces that the check's sentences are made of: counts with their nouns, lines in
// quotes, run modes with their verb, and what the count line's draw does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "kit/check/check_findings.h"

namespace quorlith {

// A number as the sentences write it: whole numbers in plain digits, others as the shortest
// decimal that reads back as the same single.
std::string number_text(double value);

// `text` with its first letter, if a lower-case one, made a capital.
std::string capitalised(std::string text);

// A small number as a word, "four", and a larger one in grouped digits.
std::string number_word(std::size_t n);

// Bytes in hexadecimal, as a sysop's hex viewer shows them: "EF BB BF".
std::string hex_bytes(std::string_view bytes);

// The end-of-text byte as the sentences name it: "0x1A".
std::string end_of_text_byte();

// The separator line of Unix fortune files in quotes: "\"%\"".
std::string unix_separator_in_quotes();

// The separator line in quotes, as the sentences name it: "\"*\"".
std::string separator_in_quotes();

// `n` in grouped digits and the noun for that many: "1 line", "2,048 lines".
std::string count_of(std::uint64_t n, std::string_view one, std::string_view many);

// A line's bytes in quotes, a byte order mark named, control bytes as "^" and a letter, and
// a long line cut short after its first 40 bytes.
std::string quoted(std::string_view text);

// The run modes as a phrase with its verb: "every run ends", "run modes 1 and 4 end".
std::string modes_end(RunModes modes);

// The runs that meet a finding and the error they end with: "every run ends with error 53
// (file not found)".
std::string runs_end(const RunEnd& end);

// Why `what`, a line, cannot be had: "there is no line 1" for the read-past-end error.
std::string unread_line(std::uint32_t error, std::string_view what);

// The sentence on a file whose first line, `what`, a run cannot read, and how the runs end:
// "There is no `missing` (the file is empty or begins with a 0x1A byte), so ..." for the
// read-past-end error, else unread_line's words.
std::string first_line_unread(const RunEnd& end, std::string_view missing, std::string_view what);

// "`what` is N columns wide, so it wraps on an 80-column screen."
std::string wraps(std::string_view what, std::uint64_t columns);

// The display files that the whole run mode `mode` writes: "only \"cookie.ans\"".
std::string display_files_of(double mode);

// What the draw of the count does: the entries that fail, with their errors and the share
// of the day's ticks they are drawn on, else the entries never drawn; empty when neither.
std::string draw_consequence(const found::Draw& draw);

// How to give `file` the DOS line ends the program reads.
std::string line_end_remedy(const Finding& finding);

// The remedy "`quorlith-check --fix` " + `does` for a finding that --fix mends, or, where it
// would leave the file (Finding::fix_refused), that it does not and why.
std::string fix_remedy(const Finding& finding, const std::string& does);

}  // namespace quorlith
