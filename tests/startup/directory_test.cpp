#include "startup/directory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "startup/memory_blocks.h"
#include "tests/startup/startup_fixture.h"

namespace {

// An entry after the first must have exactly this attribute to count, so 0 drops a read-only file
// as well as a directory.
constexpr uint8_t kPlain = 0x00;
constexpr uint8_t kDirectory = 0x10;

class DirectoryTest : public StartupTest {
 protected:
  void MakeDir(const std::string& name) {
    std::filesystem::create_directories(program().data_dir() / name);
  }
  // Makes name DOS's current directory (int 21h AH=3Bh).
  void EnterDir(const std::string& name) {
    const pc::Far path = Text(name);
    pc::Regs regs{.ax = 0x3B00, .dx = path.offset, .ds = path.segment};
    pc::Int(0x21, regs);
    ASSERT_FALSE(regs.carry) << name;
  }
  // The name in each 16-byte record from at.
  static std::vector<std::string> Names(pc::Far at, int count) {
    std::vector<std::string> names;
    for (int r = 0; r < count; ++r) {
      const pc::Far record{at.offset, static_cast<uint16_t>(at.segment + r)};
      std::string name;
      for (uint16_t i = 0; i < 12 && pc::Peek8(record + i) != 0; ++i) {
        name += static_cast<char>(pc::Peek8(record + i));
      }
      names.push_back(name);
    }
    return names;
  }
};

TEST_F(DirectoryTest, EmptySubdirectoryHoldsItsTwoDotEntries) {
  MakeDir("EMPTY");
  EnterDir("EMPTY");
  EXPECT_EQ(DirCount(Text("*.*"), kDirectory), 2);
  DirList(Text("*.*"), Buffer(), kDirectory);
  EXPECT_EQ(Names(Buffer(), 2), (std::vector<std::string>{".", ".."}));
  EXPECT_EQ(DirCount(Text("*.*"), kPlain), 0);  // a search for files does not find directories
}

TEST_F(DirectoryTest, TheFirstEntryCountsWhateverItIsAndTheRestAreFiltered) {
  program().WriteFile("A.TXT", "a");
  program().WriteFile("B.TXT", "b");
  program().WriteFile("C.TXT", "c");
  // Without owner write permission the file shows up in DOS with the read-only attribute 01h.
  std::filesystem::permissions(program().data_dir() / "C.TXT", std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  MakeDir("D");
  MakeDir("E");
  // In the root there are no dot entries: the first entry found is the file A.TXT.
  EXPECT_EQ(DirCount(Text("*.*"), kDirectory), 3);
  // A.TXT passes as the first entry; B.TXT and C.TXT are dropped because their attributes are not
  // 10h.
  DirList(Text("*.*"), Buffer(), kDirectory);
  EXPECT_EQ(Names(Buffer(), 3), (std::vector<std::string>{"A.TXT", "D", "E"}));
  // Read-only C.TXT is found by the search but its attribute is not 0.
  EXPECT_EQ(DirCount(Text("*.*"), kPlain), 2);
  EXPECT_EQ(DirCount(Text("*.TXT"), uint8_t{0x01}), 2);  // A.TXT first, then C.TXT
  EXPECT_EQ(DirCount(Text("*.XYZ"), kPlain), 0);
  // A missing directory gives 0 just as a pattern without matches does, so the count alone cannot
  // tell them apart.
  EXPECT_EQ(DirCount(Text("NODIR\\*.*"), kPlain), 0);
}

TEST_F(DirectoryTest, RecordsHoldTwelveNameBytesThenZeros) {
  program().WriteFile("ABCDEFGH.TXT", "x");
  program().WriteFile("Z.C", "x");
  const pc::Far to = Buffer();
  // 48 bytes are three records, one more than the two files need. The EEh fill proves both that
  // the padding is written as zeros and that the third record is left alone.
  std::fill_n(pc::Mem().Span(to, 48), 48, uint8_t{0xEE});
  DirList(Text("*.*"), to, kPlain);
  const uint8_t* bytes = pc::Mem().Span(to, 48);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 12), "ABCDEFGH.TXT");
  for (int i = 12; i < 16; ++i) EXPECT_EQ(bytes[i], 0) << i;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + 16), 4), std::string("Z.C\0", 4));
  for (int i = 28; i < 32; ++i) EXPECT_EQ(bytes[i], 0) << i;
  EXPECT_EQ(bytes[32], 0xEE);  // nothing past the last record
}

TEST_F(DirectoryTest, ThreeHundredEntriesCountAndListAs255) {
  MakeDir("MANY");
  for (int i = 0; i < 300; ++i) program().WriteFile("MANY/F" + std::to_string(i) + ".DAT", "");
  EnterDir("MANY");
  EXPECT_EQ(DirCount(Text("*.DAT"), kPlain), 255);
  const pc::Far to = Buffer();
  std::fill_n(pc::Mem().Span(to, 256 * 16), 256 * 16, uint8_t{0xEE});
  DirList(Text("*.DAT"), to, kPlain);
  const std::vector<std::string> names = Names(to, 255);
  EXPECT_EQ(names.front(), "F0.DAT");
  EXPECT_TRUE(std::none_of(names.begin(), names.end(), [](auto& n) { return n.empty(); }));
  EXPECT_EQ(pc::Peek8(pc::Far{to.offset, static_cast<uint16_t>(to.segment + 255)}), 0xEE);
}

TEST_F(DirectoryTest, ListDirectoryFillsTheFileAndDirectoryLists) {
  MakeDir("SUB/INNER");
  program().WriteFile("SUB/ONE.DAT", "");
  program().WriteFile("SUB/TWO.DAT", "");
  EnterDir("SUB");
  StartupData& startup = Data().startup;

  ListDirectory(Text("*.DAT"));
  ASSERT_FALSE(startup.fileList.IsNull());
  ASSERT_FALSE(startup.directoryList.IsNull());
  EXPECT_EQ(Names(startup.fileList, 2), (std::vector<std::string>{"ONE.DAT", "TWO.DAT"}));
  EXPECT_EQ(Names(startup.directoryList, 3), (std::vector<std::string>{".", "..", "INNER"}));
  EXPECT_EQ(pc::Peek16(pc::Far{3, static_cast<uint16_t>(startup.fileList.segment - 1)}), 2);

  // A second listing of fewer entries shrinks the same blocks.
  const pc::Far files = startup.fileList;
  ListDirectory(Text("ONE.*"));
  EXPECT_EQ(startup.fileList, files);
  EXPECT_EQ(Names(startup.fileList, 1), (std::vector<std::string>{"ONE.DAT"}));
}

TEST_F(DirectoryTest, ListDirectoryWithoutMemoryWritesNowhere) {
  program().WriteFile("ONE.DAT", "");
  // A null far pointer addresses the interrupt vectors at 0000:0000, so a list written through one
  // would change these first 400h bytes.
  const std::vector<uint8_t> vectors(pc::Mem().Data(), pc::Mem().Data() + 0x400);
  // With the largest free block taken, neither list can be allocated.
  ASSERT_FALSE(AllocParagraphs(dos().LargestFreeParagraphs()).IsNull());
  ListDirectory(Text("*.*"));
  EXPECT_TRUE(Data().startup.fileList.IsNull());
  EXPECT_TRUE(Data().startup.directoryList.IsNull());
  EXPECT_EQ(std::vector<uint8_t>(pc::Mem().Data(), pc::Mem().Data() + 0x400), vectors);
}

}  // namespace
