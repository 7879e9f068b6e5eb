/*
 * Checks that rotated_by_index answers from the ".dat" index beside a collection, and that an
 * unusable index gives a plain false.
 */
#include "kit/import/strfile_index.h"

#include <gtest/gtest.h>

#include <string>

#include "support/memory_file_system.h"

namespace quorlith::testing {
namespace {

using namespace std::string_literals;

// Version 2, 3 entries, longest 40, shortest 5, rotated, "%"; then the four offsets.
const std::string ROTATED_INDEX =
    "\0\0\0\x02\0\0\0\x03\0\0\0\x28\0\0\0\x05\0\0\0\x04%\0\0\0"s + std::string(16, '\0');

TEST(RotatedByIndex, ReadsTheIndexBesideTheCollection) {
  MemoryFileSystem fs;
  fs.add_file("jokes.dat", ROTATED_INDEX);
  EXPECT_TRUE(rotated_by_index(fs, "jokes"));
  EXPECT_FALSE(rotated_by_index(fs, "jokes.dat"));  // no jokes.dat.dat
  // The fifth number is 3 here, 4 in ROTATED_INDEX: other bits are set but not the rotated one, so
  // testing for nonzero would fail.
  fs.add_file("plain.dat", "\0\0\0\x02\0\0\0\x03\0\0\0\x28\0\0\0\x05\0\0\0\x03%\0\0\0"s);
  EXPECT_FALSE(rotated_by_index(fs, "plain"));
}

TEST(RotatedByIndex, TakesAnIndexItCannotReadAsNone) {
  MemoryFileSystem failing;
  failing.add_file("jokes.dat", ROTATED_INDEX);
  // The index is the one that gave true above, so only the failed first read explains false.
  failing.fail(Fault(Call::read, 1, 30));
  EXPECT_FALSE(rotated_by_index(failing, "jokes"));

  MemoryFileSystem fifo;
  fifo.add_file("jokes.dat", ROTATED_INDEX);
  NameFacts facts;
  // The bytes still say rotated; the kind alone must rule the index out.
  facts.kind = NameKind::fifo;
  facts.leads_to = NameKind::fifo;
  fifo.set_kind("jokes.dat", facts);
  EXPECT_FALSE(rotated_by_index(fifo, "jokes"));
}

}  // namespace
}  // namespace quorlith::testing
