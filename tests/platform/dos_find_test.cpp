/*
 * Runs DOS directory searches through int 21h and checks the names, attributes and errors they
 * give. A test writes host files, then Find calls AH=4Eh once and AH=4Fh until carry is set,
 * copying each name out of the disk transfer area (DTA) before the next call replaces it. The
 * state of a search lives in the DTA too, so the address last set with AH=1Ah decides which search
 * AH=4Fh continues. SetUp points it at kDta, where the helpers read.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cstdio>

#include "tests/platform/dos_fixture.h"

namespace {

namespace err = pc::dos_error;
namespace attr = pc::dos_attr;
namespace fs = std::filesystem;
using pc::Far;
using pc::Regs;

class DosFindTest : public DosTest {
 protected:
  // Far takes the offset first, so this is 0680:0000. Text starts at 0600:0000, which leaves 800h
  // bytes for a test's strings before they would reach the DTA.
  static constexpr Far kDta{0x0000, 0x0680};

  void SetUp() override {
    Regs set = At(kDta);
    ASSERT_FALSE(Int21(0x1A00, set).carry);
  }
  // The name is at offset 1Eh of the DTA: at most 8 + 1 + 3 characters and a zero, hence the limit
  // of 13 bytes.
  std::string FoundName(Far dta = kDta) {
    std::string name;
    for (uint16_t i = 0; i < 13 && memory().Read8(dta + static_cast<uint16_t>(0x1E + i)); ++i) {
      name.push_back(static_cast<char>(memory().Read8(dta + static_cast<uint16_t>(0x1E + i))));
    }
    return name;
  }
  // Every name a search finds, each followed by its attribute when asked; or find first's error.
  std::string Find(const std::string& pattern, uint8_t attributes, bool with_attributes = false) {
    Regs r = At(Text(pattern));
    r.cx = attributes;
    r = Int21(0x4E00, r);
    if (r.carry) return "error " + std::to_string(r.ax);
    std::string found;
    while (!r.carry) {
      found += FoundName();
      if (with_attributes) {
        char text[8];
        std::snprintf(text, sizeof text, ":%02X", memory().Read8(kDta + 0x15));
        found += text;
      }
      found += " ";
      // Find next takes no pattern: it goes on from the state in the current DTA, so nothing may
      // write there between the calls.
      r = Int21(0x4F00);
    }
    // Any error ends the loop, so this tells a finished search from a broken one.
    EXPECT_EQ(r.ax, err::kNoMoreFiles);
    return found;
  }
};

TEST_F(DosFindTest, RootSearchSortedWithDosAttributeRule) {
  WriteHostFile("b.txt", "bb");
  WriteHostFile("A.TXT", "a");
  WriteHostFile("c", "");
  WriteHostFile("readme.doc", "");
  WriteHostFile("long_name.text", "");  // not 8.3: invisible
  // With no write permission the file gets the read-only bit as well: 20h + 01h is the 21 expected
  // below.
  chmod((dir() / "readme.doc").c_str(), 0444);
  fs::create_directories(dir() / "SUB");
  // Plain and read-only files always; directories only when asked; no "." in the root.
  EXPECT_EQ(Find("*.*", 0, true), "A.TXT:20 B.TXT:20 C:20 README.DOC:21 ");
  EXPECT_EQ(Find("*.*", attr::kDirectory, true), "A.TXT:20 B.TXT:20 C:20 README.DOC:21 SUB:10 ");
  EXPECT_EQ(Find("\\*.*", attr::kHidden | attr::kSystem), "A.TXT B.TXT C README.DOC ");
  EXPECT_EQ(Find("*.*", attr::kVolume), "error 18");
}

TEST_F(DosFindTest, DtaHoldsTheEntryInDosLayout) {
  WriteHostFile("song.s3m", std::string(70000, 's'));
  Regs r = At(Text("SONG.S3M"));
  r = Int21(0x4E00, r);
  ASSERT_FALSE(r.carry);
  EXPECT_EQ(memory().Read8(kDta + 0x15), attr::kArchive);
  EXPECT_EQ(memory().Read32(kDta + 0x1A), 70000u);
  EXPECT_EQ(FoundName(), "SONG.S3M");
  // FoundName stops at the first zero and would miss leftovers behind the name, so the rest of the
  // field is checked byte by byte.
  for (uint16_t i = 0x1E + 8; i < 0x1E + 13; ++i) EXPECT_EQ(memory().Read8(kDta + i), 0) << i;
  const uint16_t date = memory().Read16(kDta + 0x18);
  const uint16_t time = memory().Read16(kDta + 0x16);
  EXPECT_GE(date >> 9, 2020 - 1980);  // written just now
  EXPECT_GE((date >> 5) & 15, 1);
  EXPECT_LE((date >> 5) & 15, 12);
  EXPECT_LT(time >> 11, 24);
  // The search state names drive C: and the pattern in FCB form.
  EXPECT_EQ(memory().Read8(kDta), 3);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(memory().Span(kDta + 1, 11)), 11),
            "SONG    S3M");
}

TEST_F(DosFindTest, SubdirectoryStartsWithItsOwnEntries) {
  fs::create_directories(dir() / "empty");
  WriteHostFile("sub/one.dat", "");
  fs::create_directories(dir() / "sub" / "deeper");
  EXPECT_EQ(Find("EMPTY\\*.*", attr::kDirectory, true), ".:10 ..:10 ");
  // The dot entries are directories too, so without that bit an empty directory has nothing to
  // give.
  EXPECT_EQ(Find("EMPTY\\*.*", 0), "error 18");
  EXPECT_EQ(Find("SUB\\*.*", attr::kDirectory), ". .. DEEPER ONE.DAT ");
  EXPECT_EQ(Find("SUB\\*.*", 0), "ONE.DAT ");
  ASSERT_FALSE(Int21(0x3B00, At(Text("SUB"))).carry);
  EXPECT_EQ(Find("*.*", attr::kDirectory), ". .. DEEPER ONE.DAT ");
  EXPECT_EQ(Find("..\\*.*", attr::kDirectory), "EMPTY SUB ");
}

TEST_F(DosFindTest, PatternsMatchInFcbForm) {
  for (const char* name : {"A.TXT", "AB.TXT", "ABC.TEXT", "B.TXT", "NOEXT", "A.T"}) {
    WriteHostFile(name, "");
  }
  fs::remove(dir() / "ABC.TEXT");  // not 8.3
  WriteHostFile("ABC.TXT", "");
  struct Case {
    const char* pattern;
    const char* found;
  };
  for (const Case& c :
       {Case{"*.*", "A.T A.TXT AB.TXT ABC.TXT B.TXT NOEXT "}, Case{"*", "NOEXT "},
        Case{"*.TXT", "A.TXT AB.TXT ABC.TXT B.TXT "}, Case{"?.TXT", "A.TXT B.TXT "},
        Case{"A*.T?T", "A.TXT AB.TXT ABC.TXT "}, Case{"A*.T??", "A.T A.TXT AB.TXT ABC.TXT "},
        Case{"a.txt", "A.TXT "}, Case{"A*B.TXT", "A.TXT AB.TXT ABC.TXT "},
        Case{"NOTHERE.*", "error 18"}, Case{"A.B.C", "error 2"}, Case{"MISSING\\*.*", "error 3"},
        Case{"D:*.*", "error 3"}, Case{"..\\*.*", "error 3"}}) {
    EXPECT_EQ(Find(c.pattern, 0), c.found) << c.pattern;
  }
}

TEST_F(DosFindTest, ThreeHundredEntriesInOrder) {
  for (int i = 299; i >= 0; --i) {
    char name[32];
    std::snprintf(name, sizeof name, "f%03d.dat", i);
    WriteHostFile(name, "");
  }
  const std::string found = Find("*.DAT", 0);
  std::string expected;
  for (int i = 0; i < 300; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "F%03d.DAT ", i);
    expected += name;
  }
  EXPECT_EQ(found, expected);
}

TEST_F(DosFindTest, SearchesInTwoDtasRunApart) {
  WriteHostFile("ONE.A", "");
  WriteHostFile("TWO.A", "");
  WriteHostFile("X.B", "");
  WriteHostFile("Y.B", "");
  const Far second{0x0100, 0x0680};
  Regs r = At(Text("*.A"));
  ASSERT_FALSE(Int21(0x4E00, r).carry);
  ASSERT_FALSE(Int21(0x1A00, At(second)).carry);
  Regs get = Int21(0x2F00);
  EXPECT_EQ(get.es, second.segment);
  EXPECT_EQ(get.bx, second.offset);
  ASSERT_FALSE(Int21(0x4E00, At(Text("*.B"))).carry);
  EXPECT_EQ(FoundName(second), "X.B");
  ASSERT_FALSE(Int21(0x1A00, At(kDta)).carry);
  // The *.B search ran in between, yet this goes on after ONE.A because the first DTA still holds
  // its own state.
  ASSERT_FALSE(Int21(0x4F00).carry);
  EXPECT_EQ(FoundName(), "TWO.A");
  ASSERT_FALSE(Int21(0x1A00, At(second)).carry);
  ASSERT_FALSE(Int21(0x4F00).carry);
  EXPECT_EQ(FoundName(second), "Y.B");
  EXPECT_EQ(Int21(0x4F00).ax, err::kNoMoreFiles);
  EXPECT_EQ(Int21(0x4F00).ax, err::kNoMoreFiles);
}

TEST_F(DosFindTest, FindNextOnAStateItDidNotWriteFindsNothing) {
  WriteHostFile("ONE.A", "");
  // A DTA that no search filled, and one whose directory index was overwritten.
  EXPECT_EQ(Int21(0x4F00).ax, err::kNoMoreFiles);
  ASSERT_FALSE(Int21(0x4E00, At(Text("*.*"))).carry);
  memory().Write16(kDta + 0x0F, 0x7777);
  EXPECT_EQ(Int21(0x4F00).ax, err::kNoMoreFiles);
}

TEST_F(DosFindTest, DefaultDtaIsInThePsp) {
  // Starting a program replaces the DTA that SetUp chose.
  const uint16_t psp = dos().StartProgram();
  const Regs get = Int21(0x2F00);
  EXPECT_EQ(get.es, psp);
  EXPECT_EQ(get.bx, 0x80);
}

}  // namespace
