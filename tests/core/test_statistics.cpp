// The statistics registry and the subroutine stack.
#include <gtest/gtest.h>

#include "statistics/Statistics.h"

namespace tarvel {
namespace {

TEST(Statistics, CountsByExactName) {
  TStatistics s;
  // IncProperty returns the entry's index, the same index on a repeat; lookups match the exact
  // case and the category, so "mov" and "MOV" as a number are not found.
  EXPECT_EQ(s.IncProperty(CatCommand, "MOV"), 0);
  EXPECT_EQ(s.IncProperty(CatCommand, "MOV"), 0);
  ASSERT_EQ(s.Data().size(), 1u);
  EXPECT_EQ(s.Data()[0].Value, 2);
  EXPECT_EQ(s.PropertyValue(CatCommand, "mov"), 0);
  EXPECT_EQ(s.PropertyIndex(CatNumber, "MOV"), -1);
  // A new name is appended after the existing entries.
  EXPECT_EQ(s.IncProperty(CatNumber, "3"), 1);
  s.SetValueAt(1, 7);
  EXPECT_EQ(s.PropertyValue(CatNumber, "3"), 7);
}

TEST(Statistics, CategoryCounts) {
  TStatistics s;
  for (const char* n : {"3", "5", "3", "0"}) s.IncProperty(CatNumber, n);
  s.IncProperty(CatCommand, "ADD");
  EXPECT_EQ(s.CatPropertiesCount(CatNumber), 3);
  EXPECT_EQ(s.PropertyValue(CatNumber, "3"), 2);
  // Category 0 counts entries of every category: three numbers plus ADD.
  EXPECT_EQ(s.CatPropertiesCount(0), 4);
}

TEST(Statistics, MinSubroutineLength) {
  TStatistics s;
  // With no subroutines the minimum is the largest int32 value.
  EXPECT_EQ(s.MinSubroutineLength(), 2147483647);
  int open = s.IncProperty(CatSubroutineCall, "S1");
  // A call whose length is not yet written counts as length 0; lengths come from the comments
  // text.
  EXPECT_EQ(s.MinSubroutineLength(), 0);
  s.SetComments(open, "4");
  s.SetComments(s.IncProperty(CatSubroutineCall, "S2"), "2");
  EXPECT_EQ(s.MinSubroutineLength(), 2);
}

// The interpreter counts by index until the generation changes.
TEST(Statistics, IndexesHoldUntilClear) {
  TStatistics s;
  s.IncProperty(CatNumber, "1");
  const int32_t sub = s.IncProperty(CatCommand, "SUB");
  const uint64_t generation = s.Generation();
  // IncAt and adding new entries keep the generation, so stored indexes stay valid; only Clear
  // changes it.
  s.IncAt(sub);
  s.IncProperty(CatLabel, "L");
  EXPECT_EQ(s.Generation(), generation);
  EXPECT_EQ(s.PropertyValue(CatCommand, "SUB"), 2);
  s.Clear();
  EXPECT_NE(s.Generation(), generation);
  EXPECT_TRUE(s.Data().empty());
}

} // namespace
} // namespace tarvel
