// Opens inside a directory tree, by both ways of resolving names: links that stay inside are
// followed, anything that would leave the tree is refused, also while the tree changes.
#include "platform/dir_tree.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using pc::DirTree;

// Each test builds its own tree, with the root one level below outside_, so a single "../" from
// the root reaches real files. An escape that succeeded would therefore return their text instead
// of a mere "not found". The test parameter is the resolver under test.
class DirTreeTest : public ::testing::TestWithParam<DirTree::Resolver> {
 protected:
  // outside_ must stay declared before root_, because root_ is computed from it. Clearing the
  // directory first removes what a killed run with the same process id may have left.
  DirTreeTest() : outside_(TempDir()), root_(outside_ / "data") {
    fs::remove_all(outside_);
    fs::create_directories(root_ / "sub");
    fs::create_directories(outside_ / "elsewhere");
    Write(root_ / "note.txt", "note");
    Write(root_ / "sub" / "inner.txt", "inner");
    Write(outside_ / "outside.txt", "outside");
    Write(outside_ / "elsewhere" / "x.txt", "x");
  }
  ~DirTreeTest() override { fs::remove_all(outside_); }

  // Process id and test name keep parallel runs apart. A parameterised test name contains '/', as
  // in "Name/Walk", which would otherwise become a directory level.
  static fs::path TempDir() {
    std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(test.begin(), test.end(), '/', '-');
    return fs::temp_directory_path() / ("veldrin-tree-" + std::to_string(getpid()) + "-" + test);
  }
  static void Write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // The target is stored as given, so a relative one counts from the link's own directory:
  // "../note.txt" in sub/up.lnk means note.txt in the root.
  void Link(const fs::path& target, const std::string& name) {
    fs::create_symlink(target, root_ / name);
  }
  // The file's first bytes, or "errno N" when the open fails.
  static std::string ReadThrough(const DirTree& tree, const std::string& relative) {
    const pc::UniqueFd fd = tree.Open(relative, O_RDONLY);
    if (!fd) return "errno " + std::to_string(errno);
    char bytes[16];
    const ssize_t got = read(fd.get(), bytes, sizeof bytes);
    // A failed read returns -1; clamping it to 0 gives an empty string instead of a huge length.
    return std::string(bytes, static_cast<size_t>(std::max<ssize_t>(got, 0)));
  }

  fs::path outside_;
  fs::path root_;
};

TEST_P(DirTreeTest, LinksAreFollowedOnlyWhileTheyStayInside) {
  Link("note.txt", "rel.lnk");
  Link(root_ / "note.txt", "abs.lnk");
  Link("../note.txt", "sub/up.lnk");
  Link("sub", "subl");
  Link("rel.lnk", "chain.lnk");
  Link("../outside.txt", "out.lnk");
  Link(outside_ / "outside.txt", "absout.lnk");
  Link("../elsewhere", "outdir");
  // Going into sub and back cancels out, and the second ".." is the step that leaves the root.
  Link("sub/../../outside.txt", "sneaky.lnk");
  Link("loop.lnk", "loop.lnk");
  Link("missing.txt", "dangling.lnk");
  // Both resolvers must report an escape with this same error, so it stays distinct from a missing
  // name (ENOENT) and a link cycle (ELOOP).
  const std::string exdev = "errno " + std::to_string(EXDEV);
  struct Case {
    const char* relative;
    std::string result;
  };
  const Case cases[] = {
      {"note.txt", "note"},
      {"sub/inner.txt", "inner"},
      {"sub/../note.txt", "note"},
      {"rel.lnk", "note"},
      {"abs.lnk", "note"},  // absolute, naming a place inside
      {"sub/up.lnk", "note"},
      {"subl/inner.txt", "inner"},
      {"subl/up.lnk", "note"},
      {"chain.lnk", "note"},
      {"../outside.txt", exdev},
      {"sub/../../outside.txt", exdev},
      {"out.lnk", exdev},
      {"absout.lnk", exdev},
      {"outdir/x.txt", exdev},
      {"sneaky.lnk", exdev},
      {"loop.lnk", "errno " + std::to_string(ELOOP)},
      {"dangling.lnk", "errno " + std::to_string(ENOENT)},
      {"missing.txt", "errno " + std::to_string(ENOENT)},
  };
  const DirTree tree(root_, GetParam());
  for (const Case& c : cases) EXPECT_EQ(ReadThrough(tree, c.relative), c.result) << c.relative;
  // The root itself, and the location of a name behind links.
  EXPECT_TRUE(tree.Open("", O_RDONLY | O_DIRECTORY));
  // The path passes a directory link and then a file link, and the location must name the final
  // file, not the link.
  const std::optional<DirTree::Location> at = tree.Locate("subl/up.lnk");
  ASSERT_TRUE(at);
  EXPECT_EQ(at->name, "note.txt");
}

TEST_P(DirTreeTest, ALinkSwappedInDuringTheOpensIsNeverFollowedOut) {
  Write(root_ / "file.cfg", "old!");
  std::atomic<bool> done{false};
  std::thread swapper([&] {
    const fs::path name = root_ / "file.cfg", link = root_ / "l.tmp", file = root_ / "f.tmp";
    while (!done.load()) {
      // A link left from a swap the opens won is replaced: its failure to be made is no fault.
      if (symlink((outside_ / "outside.txt").c_str(), link.c_str()) != 0) unlink(link.c_str());
      rename(link.c_str(), name.c_str());
      Write(file, "old!");
      rename(file.c_str(), name.c_str());
    }
  });
  const DirTree tree(root_, GetParam());
  int opened = 0;
  for (int i = 0; i < 200'000 && (i < 2000 || opened < 200); ++i) {
    const pc::UniqueFd fd = tree.Open("file.cfg", O_RDWR);
    if (!fd) continue;
    ++opened;
    EXPECT_EQ(pwrite(fd.get(), "new!", 4, 0), 4);
  }
  done = true;
  swapper.join();
  std::ifstream in(outside_ / "outside.txt", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "outside");
  EXPECT_GE(opened, 200);
}

INSTANTIATE_TEST_SUITE_P(Resolvers, DirTreeTest,
                         ::testing::Values(DirTree::Resolver::kBest, DirTree::Resolver::kWalk),
                         [](const ::testing::TestParamInfo<DirTree::Resolver>& info) {
                           // The test framework allows just letters, digits and underscores in
                           // these names.
                           return info.param == DirTree::Resolver::kBest ? "Openat2" : "Walk";
                         });

}  // namespace
