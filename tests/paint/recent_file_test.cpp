/*
 * Checks ZRecentFile's list as the tests expect it: names passed to AddNew come back oldest first
 * through FileCount and FileName, at most five are kept, a name already held keeps its place,
 * names match whole and case-sensitively, and an index outside the list gives an empty name.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "paint/ov_RecentFile.h"

namespace {

// Reads indexes 0 to FileCount()-1 in order, so a whole list can be compared at once.
std::vector<std::string> Names(const ZRecentFile& r) {
  std::vector<std::string> names;
  for (int i = 0; i < r.FileCount(); ++i) names.push_back(r.FileName(i));
  return names;
}

// One table row: the names passed to AddNew, in order, and the list expected after them.
struct Case {
  const char* what;
  std::vector<std::string> added;
  std::vector<std::string> held;
};

TEST(RecentFile, AddNew) {
  const Case cases[] = {
      {"empty", {}, {}},
      {"five, oldest first", {"a", "b", "c", "d", "e"}, {"a", "b", "c", "d", "e"}},
      {"a sixth drops the oldest", {"a", "b", "c", "d", "e", "f"}, {"b", "c", "d", "e", "f"}},
      {"seven", {"a", "b", "c", "d", "e", "f", "g"}, {"c", "d", "e", "f", "g"}},
      {"a held name keeps its place", {"a", "b", "c", "a"}, {"a", "b", "c"}},
      {"a held name in a full list drops nothing",
       {"a", "b", "c", "d", "e", "a"},
       {"a", "b", "c", "d", "e"}},
      {"a dropped name comes back as the newest",
       {"a", "b", "c", "d", "e", "f", "a"},
       {"c", "d", "e", "f", "a"}},
      {"case counts", {"/x/A.ico", "/x/a.ico"}, {"/x/A.ico", "/x/a.ico"}},
      {"whole names only", {"/x/a.ico", "/x/a.ico.ico"}, {"/x/a.ico", "/x/a.ico.ico"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a fresh list, so no case sees another's names.
    ZRecentFile r;
    for (const std::string& n : c.added) r.AddNew(n);
    EXPECT_EQ(Names(r), c.held);
  }
}

TEST(RecentFile, FileNameOutsideTheListIsEmpty) {
  ZRecentFile r;
  r.AddNew("a");
  r.AddNew("b");
  // With two names held, 2 is the first index past the end; -1 and far-off indexes must give ""
  // too.
  for (int i : {-1, 2, 4, 5, 1000}) EXPECT_EQ(r.FileName(i), "") << i;
  EXPECT_EQ(r.FileName(1), "b");
}

}  // namespace
