/*
 * Runs the folder walker and the single file search on small trees made on disk. Walk gathers what
 * the walker reports as pairs of folder and name. They are compared as sorted names where only the
 * contents count, or one by one with ExpectPreOrder, which walks the same tree through plain Win32
 * searches. Both read the folders in the file system's own order, which is why an exact comparison
 * works without assuming any sorting. The remaining tests drive the objects directly through
 * opening, the end, closing and opening again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fileutl/WinFileFind.h"
#include "support/AssertThrower.h"
#include "support/TestUtil.h"

namespace {

struct Entry {
  std::string folder;
  std::string name;
  bool operator==(const Entry& o) const { return folder == o.folder && name == o.name; }
};

// Lets a failed comparison print folder and name instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Entry& e) { return os << e.folder << " | " << e.name; }

// Open already stands on the first entry, so the loop reads before it moves on. Names are copied
// into strings, so the result outlives the walker.
std::vector<Entry> Walk(const std::string& start, bool recursive) {
  std::vector<Entry> entries;
  rook::WinDirTraverser walker;
  EXPECT_TRUE(walker.Open(start, recursive));
  for (; !walker.IsEnd(); walker.Next()) entries.push_back({walker.GetFolder(), walker.GetData().cFileName});
  return entries;
}

// One folder's entries in the order the file system gives them, by a plain search.
std::vector<WIN32_FIND_DATAA> ListFolder(const std::string& folder) {
  std::vector<WIN32_FIND_DATAA> list;
  WIN32_FIND_DATAA data;
  HANDLE h = ::FindFirstFileA((folder + "\\*").c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return list;
  // FindFirstFileA has already delivered one entry, so it is stored before the next is asked for.
  do list.push_back(data);
  while (::FindNextFileA(h, &data));
  ::FindClose(h);
  return list;
}

// Every entry of a folder before its own sub-folder's entries, a sub-folder's entries right after it.
void ExpectPreOrder(const std::string& folder, std::vector<Entry>& out) {
  for (const WIN32_FIND_DATAA& d : ListFolder(folder)) {
    const std::string name = d.cFileName;
    out.push_back({folder, name});
    // The dot entries carry the directory attribute too; following them would enter the same
    // folder or its parent again.
    if ((d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != "." && name != "..") {
      ExpectPreOrder(folder + "\\" + name, out);
    }
  }
}

// Sorting takes the file system's order out of the comparison, while duplicates are kept, so an
// entry reported twice still fails a test.
std::vector<std::string> SortedNames(const std::vector<Entry>& entries) {
  std::vector<std::string> names;
  for (const Entry& e : entries) names.push_back(e.name);
  std::sort(names.begin(), names.end());
  return names;
}

// The top folder does not exist until a test creates it, which lets a test use Top() as a missing
// folder.
class WalkerTest : public ::testing::Test {
protected:
  // top: f1.txt, f2.txt, mid\, empty\; mid: m1.txt, low\; low: l1.txt, l2.txt
  void MakeTree() {
    orvotest::MakeFolders(Top() + "\\mid\\low");
    orvotest::MakeFolders(Top() + "\\empty");
    for (const char* f : {"\\f1.txt", "\\f2.txt", "\\mid\\m1.txt", "\\mid\\low\\l1.txt", "\\mid\\low\\l2.txt"}) {
      ASSERT_TRUE(orvotest::WriteTextFile(Top() + f, "x"));
    }
  }
  std::string Top() const { return m_dir.Path() + "top"; }
  orvotest::TempDir m_dir;
};

TEST_F(WalkerTest, EmptyFolderGivesOnlyDotEntries) {
  orvotest::MakeFolders(Top());
  for (bool recursive : {false, true}) {
    const std::vector<Entry> entries = Walk(Top(), recursive);
    EXPECT_EQ((std::vector<std::string>{".", ".."}), SortedNames(entries));
    for (const Entry& e : entries) EXPECT_EQ(Top(), e.folder);
  }
}

TEST_F(WalkerTest, TrailingBackslashesAreIgnored) {
  MakeTree();
  const std::vector<Entry> plain = Walk(Top(), true);
  // Entries are compared with their folder, so the extra backslashes must not show up in the
  // reported paths either.
  EXPECT_EQ(plain, Walk(Top() + "\\", true));
  EXPECT_EQ(plain, Walk(Top() + "\\\\\\", true));
}

TEST_F(WalkerTest, DescentIsDepthFirstPreOrder) {
  MakeTree();
  std::vector<Entry> expected;
  ExpectPreOrder(Top(), expected);
  // Checks the reference list first: a listing that failed would otherwise be compared as a short
  // or empty list.
  ASSERT_EQ(16u, expected.size());  // top 6, mid 4, low 4, empty 2, dot entries included
  EXPECT_EQ(expected, Walk(Top(), true));
}

TEST_F(WalkerTest, WithoutDescentOnlyTheStartFolder) {
  MakeTree();
  const std::vector<Entry> entries = Walk(Top(), false);
  EXPECT_EQ((std::vector<std::string>{".", "..", "empty", "f1.txt", "f2.txt", "mid"}), SortedNames(entries));
  for (const Entry& e : entries) EXPECT_EQ(Top(), e.folder);
}

TEST_F(WalkerTest, MissingOrUnsearchableStartEndsAtOnce) {
  ASSERT_TRUE(orvotest::WriteTextFile(m_dir.Path() + "file.txt", "x"));
  // Three starts that cannot be searched: a folder never created, a file in place of a folder, and
  // a path that is not there.
  for (const std::string& start : {Top(), m_dir.Path() + "file.txt", std::string("Q:\\no\\such\\folder")}) {
    SCOPED_TRACE(start);
    rook::WinDirTraverser walker;
    // Open returns true even here; the caller learns that there is nothing to walk from IsEnd
    // alone.
    EXPECT_TRUE(walker.Open(start, true));
    EXPECT_TRUE(walker.IsEnd());
    walker.Next();  // harmless at the end
    EXPECT_TRUE(walker.IsEnd());
  }
}

TEST_F(WalkerTest, CloseEndsTheWalkAndOpenStartsAgain) {
  MakeTree();
  rook::WinDirTraverser walker;
  ASSERT_TRUE(walker.Open(Top(), true));
  // Eight steps lead to the ninth of 16 entries, so Close has to drop a walk that is still under
  // way.
  for (int i = 0; i < 8 && !walker.IsEnd(); ++i) walker.Next();
  walker.Close();
  EXPECT_TRUE(walker.IsEnd());
  EXPECT_EQ("", walker.GetFolder());

  // A different start without descent: a leftover of the first walk would show among the names.
  ASSERT_TRUE(walker.Open(Top() + "\\mid\\low", false));
  std::vector<std::string> names;
  for (; !walker.IsEnd(); walker.Next()) names.push_back(walker.GetData().cFileName);
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::string>{".", "..", "l1.txt", "l2.txt"}), names);
}

TEST_F(WalkerTest, SingleSearchLifecycle) {
  MakeTree();
  rook::WinFileFindA find;
  EXPECT_FALSE(find.IsOpen());
  EXPECT_TRUE(find.IsEnd());

  // A pattern without a match makes Open fail and leaves the object closed, so it can be opened
  // again without Close.
  EXPECT_FALSE(find.Open(Top() + "\\*.none"));
  EXPECT_FALSE(find.IsOpen());
  EXPECT_TRUE(find.IsEnd());

  ASSERT_TRUE(find.Open(Top() + "\\f*.txt"));
  EXPECT_TRUE(find.IsOpen());
  // The refused second Open must leave the running search intact, since the loop below still
  // expects both files.
  EXPECT_ORVO_ASSERT((void)find.Open(Top() + "\\*"), "!IsOpen()");
  std::vector<std::string> names;
  for (; !find.IsEnd(); find.Next()) names.push_back(find.GetData().cFileName);
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::string>{"f1.txt", "f2.txt"}), names);
  find.Next();  // past the end stays at the end
  EXPECT_TRUE(find.IsEnd());

  // Open demands a closed object, so Close comes before the search is used again.
  find.Close();
  EXPECT_FALSE(find.IsOpen());
  ASSERT_TRUE(find.Open(Top() + "\\mid\\m1.txt"));
  EXPECT_STREQ("m1.txt", find.GetData().cFileName);
}

}  // namespace
