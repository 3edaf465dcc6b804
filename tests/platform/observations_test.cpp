// What the devices and DOS report when a request finds nothing to serve it, and that requests
// the machine does serve report nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/dma.h"
#include "platform/observations.h"
#include "platform/pic.h"
#include "tests/platform/device_fixture.h"
#include "tests/platform/dos_fixture.h"

namespace {

using pc::Observation;
using Why = pc::FileNotWritten::Why;

// Every observation, in order, as the host hears of them.
class ObservingHost : public pc::MachineHost {
 public:
  void OnObservation(const Observation& o) override { heard.push_back(o); }
  std::vector<Observation> heard;
};

pc::MachineConfig CardAt(uint16_t port, uint8_t irq, uint8_t dma) {
  pc::MachineConfig config = BareConfig();
  config.sound_blaster = pc::SoundBlasterConfig{port, irq, dma};
  return config;
}

// Kinds as a program describes them: a picture and a text kind with two extensions each.
const std::vector<pc::FileKind> kKinds = {
    {{"PCX", "BMP"}, "picture", 1 << 20},
    {{"TXT", "CFG"}, "text", 256 << 10},
    {{"S3M"}, "module", 4 << 20, {'S', 'C', 'R', 'M'}, 44},
    {{"PIC"}, "marked picture", 1 << 20, {0x0A}, 0},
    // Judged by the program: "R..." it refuses, "C..." it reads past the end of; the reason
    // names the bytes the check was given.
    {{"JDG"},
     "judged file",
     64,
     {},
     0,
     [](std::span<const uint8_t> bytes) -> std::optional<pc::FileVerdict> {
       const std::string text(bytes.begin(), bytes.end());
       if (text.starts_with("R")) return pc::FileVerdict{true, "refused " + text};
       if (text.starts_with("C")) return pc::FileVerdict{false, "cut " + text};
       return std::nullopt;
     }},
};

TEST(KindOfTest, AFileIsOfTheKindOfItsExtensionInAnyCaseAndWithoutAFolder) {
  struct Case {
    const char* name;
    const char* kind;  // null: of no kind
  };
  const Case cases[] = {
      {"SMENU.PCX", "picture"}, {"smenu.pcx", "picture"},    {"C:\\ART\\LOGO.BMP", "picture"},
      {"VELDRIN.CFG", "text"},  {"a/b:veldrin.txt", "text"}, {"NOTTABLE.SB", nullptr},
      {"NOEXT", nullptr},       {"TRAILING.", nullptr},      {"DIR.PCX\\FILE", nullptr},
  };
  for (const Case& c : cases) {
    const pc::FileKind* kind = pc::KindOf(c.name, kKinds);
    EXPECT_EQ(kind ? kind->name : std::string("none"), c.kind ? c.kind : "none") << c.name;
  }
  EXPECT_EQ(pc::KindOf("SMENU.PCX", {}), nullptr);  // a program that names no kinds
}

class CardObservationTest : public DeviceTest {
 protected:
  CardObservationTest() : DeviceTest(CardAt(0x220, 5, 1)) { machine().SetHost(&host_); }
  const std::vector<Observation>& seen() { return machine().observations().all(); }
  ObservingHost host_;
};

TEST_F(CardObservationTest, AResetWhereNoCardIsIsSeenOncePerPort) {
  machine().Out(0x226, 1);  // the card's own reset port
  machine().Out(0x226, 0);
  machine().Out(0x300, 1);  // no card's port: nothing to say about it
  machine().Out(0x244, 1);  // a card's port, but not its reset port
  EXPECT_TRUE(seen().empty());
  machine().Out(0x246, 1);
  machine().Out(0x246, 0);
  machine().Out(0x206, 1);
  const std::vector<Observation> expected = {pc::ResetWithoutCard{0x240},
                                             pc::ResetWithoutCard{0x200}};
  EXPECT_EQ(seen(), expected);
  EXPECT_EQ(host_.heard, expected);  // the host hears each once, at once
}

TEST_F(CardObservationTest, EnablingALineNoDeviceRaisesIsSeen) {
  const uint8_t boot_mask = machine().In(0x21);
  machine().Out(0x21, boot_mask & ~(1 << 5));  // the card's line
  machine().Out(0x21, 0xFF);                   // masking everything says nothing
  machine().Out(0x21, boot_mask);  // the BIOS's: the timer, the keyboard and the cascade
  EXPECT_TRUE(seen().empty());
  machine().Out(0x21, boot_mask & ~(1 << 7));
  machine().Out(0x21, boot_mask & ~(1 << 7) & ~(1 << 3));
  EXPECT_EQ(seen(), (std::vector<Observation>{pc::IrqWithoutDevice{7}, pc::IrqWithoutDevice{3}}));
}

TEST_F(CardObservationTest, UnmaskingAChannelNoDeviceUsesIsSeen) {
  machine().Out(0x0A, 0x04 | 1);  // mask the card's channel, then unmask it
  machine().Out(0x0A, 1);
  machine().Out(0x0A, 0x04 | 3);  // masking another says nothing
  EXPECT_TRUE(seen().empty());
  machine().Out(0x0A, 3);
  machine().Out(0x0A, 3);
  EXPECT_EQ(seen(), (std::vector<Observation>{pc::DmaWithoutDevice{3}}));
}

class NoCardObservationTest : public DeviceTest {
 protected:
  NoCardObservationTest()
      : DeviceTest([] {
          pc::MachineConfig config = BareConfig();
          config.sound_blaster.reset();
          return config;
        }()) {}
};

TEST_F(NoCardObservationTest, EveryResetPortIsOneWhereNoCardIs) {
  machine().Out(0x226, 1);
  EXPECT_EQ(machine().observations().all(),
            (std::vector<Observation>{pc::ResetWithoutCard{0x220}}));
}

class DosObservationTest : public DosTest {
 protected:
  DosObservationTest() : DosTest(WithKinds()) {}
  static pc::MachineConfig WithKinds() {
    pc::MachineConfig config;
    config.file_kinds = kKinds;
    return config;
  }
  const std::vector<Observation>& seen() { return machine().observations().all(); }
};

TEST_F(DosObservationTest, ASetVectorOfALineNoDeviceRaisesIsSeen) {
  pc::Regs regs;
  regs.ds = 0x1234;
  Int21(0x250D, regs);  // IRQ 5: the card's line
  Int21(0x2509, regs);  // IRQ 1: the keyboard's
  Int21(0x2508, regs);  // IRQ 0: the timer's, the system board's own
  Int21(0x2521, regs);  // not an IRQ's vector
  EXPECT_TRUE(seen().empty());
  Int21(0x250F, regs);
  Int21(0x250A, regs);  // IRQ 2, where no card is
  EXPECT_EQ(seen(), (std::vector<Observation>{pc::IrqWithoutDevice{7}, pc::IrqWithoutDevice{2}}));
}

TEST_F(DosObservationTest, ARefusedMemoryRequestIsSeenWithTheLargestBlock) {
  pc::Regs query;
  query.bx = 0xFFFF;  // how a program asks for the largest block: the refusal is its answer
  const uint16_t largest = Int21(0x4800, query).bx;
  EXPECT_TRUE(seen().empty());

  pc::Regs regs;
  regs.bx = static_cast<uint16_t>(largest + 1);
  const pc::Regs refused = Int21(0x4800, regs);
  ASSERT_TRUE(refused.carry);
  regs.bx = 0x100;
  const pc::Regs granted = Int21(0x4800, regs);
  ASSERT_FALSE(granted.carry);

  // Growing that block past what follows it.
  regs.es = granted.ax;
  regs.bx = 0xF000;
  const pc::Regs grown = Int21(0x4A00, regs);
  ASSERT_TRUE(grown.carry);
  EXPECT_EQ(seen(), (std::vector<Observation>{
                        pc::MemoryRefused{static_cast<uint32_t>(largest + 1), largest},
                        pc::MemoryRefused{0xF000, grown.bx}}));
}

TEST_F(DosObservationTest, AFileToReadThatIsNotThereIsSeenOnceByName) {
  WriteHostFile("HERE.TXT", "x");
  std::filesystem::create_directories(dir() / "SUB.PCX");
  EXPECT_FALSE(Open("HERE.TXT", 0).carry);
  EXPECT_TRUE(Open("GONE.PCX", 0).carry);
  EXPECT_TRUE(Open("GONE.PCX", 0).carry);
  EXPECT_TRUE(Open("NODIR\\GONE.TXT", 0).carry);
  EXPECT_TRUE(Open("SUB.PCX", 0).carry);
  EXPECT_EQ(seen(), (std::vector<Observation>{pc::FileMissing{"GONE.PCX", false},
                                              pc::FileMissing{"NODIR\\GONE.TXT", false},
                                              pc::FileMissing{"SUB.PCX", true}}));
}

TEST_F(DosObservationTest, AFileFarLargerThanItsKindIsSeenWhenOpenedToRead) {
  const std::string big((1 << 20) + 1, 'x');
  WriteHostFile("BIG.PCX", big);
  WriteHostFile("SMALL.PCX", std::string(1 << 20, 'x'));  // at the limit: a picture still
  WriteHostFile("BIG.DAT", big);                          // no known kind
  for (const char* name : {"SMALL.PCX", "BIG.DAT"}) {
    const pc::Regs opened = Open(name, 0);
    ASSERT_FALSE(opened.carry) << name;
    Close(opened.ax);
  }
  EXPECT_FALSE(Open("BIG.PCX", 1).carry);  // opened only to write: nothing is read
  EXPECT_TRUE(seen().empty());
  EXPECT_FALSE(Open("BIG.PCX", 2).carry);
  EXPECT_EQ(
      seen(),
      (std::vector<Observation>{pc::FileOversized{"BIG.PCX", big.size(), 1 << 20, "picture"}}));
}

// A file opened to read without the bytes its kind starts with (at their offset) is seen once;
// one too short to hold them as well.
TEST_F(DosObservationTest, AFileWithoutItsKindsMarkIsSeenWhenOpenedToRead) {
  std::string module(96, '\0');
  module.replace(44, 4, "SCRM");
  WriteHostFile("GOOD.S3M", module);
  WriteHostFile("GOOD.PIC", "\x0A rest");
  WriteHostFile("BAD.S3M", std::string(96, 'x'));
  WriteHostFile("EMPTY.PIC", "");
  for (const char* name : {"GOOD.S3M", "GOOD.PIC"}) Close(Open(name, 0).ax);
  Close(Open("BAD.S3M", 1).ax);  // opened only to write: nothing is read
  EXPECT_TRUE(seen().empty());
  for (const char* name : {"BAD.S3M", "EMPTY.PIC", "BAD.S3M"}) Close(Open(name, 0).ax);
  EXPECT_EQ(seen(), (std::vector<Observation>{pc::FileNotOfKind{"BAD.S3M", "module"},
                                              pc::FileNotOfKind{"EMPTY.PIC", "marked picture"}}));
}

// A file of a kind the program judges is judged whole when opened to read, up to the kind's
// limit; a read it cannot fill is then not said again.
TEST_F(DosObservationTest, AFileTheProgramsReaderFindsUnfitIsSeenWithItsWords) {
  WriteHostFile("GOOD.JDG", "good");
  WriteHostFile("NO.JDG", "Refuse me");
  WriteHostFile("CUT.JDG", "Cut me");
  WriteHostFile("HUGE.JDG", "R" + std::string(64, 'x'));  // past the limit: not judged
  WriteHostFile("CUT.TXT", "cut");
  for (const char* name : {"GOOD.JDG", "HUGE.JDG"}) Close(Open(name, 0).ax);
  Close(Open("NO.JDG", 1).ax);  // opened only to write: nothing is read
  EXPECT_EQ(seen(),
            (std::vector<Observation>{pc::FileOversized{"HUGE.JDG", 65, 64, "judged file"}}));
  Close(Open("NO.JDG", 0).ax);
  for (const char* name : {"CUT.JDG", "CUT.TXT"}) {
    const uint16_t handle = Open(name, 0).ax;
    EXPECT_EQ(Transfer(0x3F, handle, 100).ax, std::string_view(name) == "CUT.JDG" ? 6 : 3);
    Close(handle);
  }
  EXPECT_EQ(seen(), (std::vector<Observation>{
                        pc::FileOversized{"HUGE.JDG", 65, 64, "judged file"},
                        pc::FileNotOfKind{"NO.JDG", "judged file", "refused Refuse me", true},
                        pc::FileNotOfKind{"CUT.JDG", "judged file", "cut Cut me", false},
                        pc::FileShort{"CUT.TXT", 3, 100},
                    }));
}

TEST_F(DosObservationTest, AFileToWriteSaysWhyItCannotBeWritten) {
  WriteHostFile("RO.CFG", "1234");
  std::filesystem::permissions(dir() / "RO.CFG",
                               std::filesystem::perms::owner_write |
                                   std::filesystem::perms::group_write |
                                   std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
  std::filesystem::create_directories(dir() / "DIR.CFG");
  WriteHostFile("OK.CFG", "1234");
  EXPECT_FALSE(Open("OK.CFG", 1).carry);
  EXPECT_FALSE(Open("RO.CFG", 0).carry);  // reading a read-only file is fine
  EXPECT_TRUE(seen().empty());

  EXPECT_TRUE(Open("RO.CFG", 1).carry);
  EXPECT_TRUE(Open("DIR.CFG", 2).carry);
  EXPECT_TRUE(Open("GONE.CFG", 1).carry);
  EXPECT_TRUE(Create("RO.CFG").carry);
  EXPECT_EQ(seen(), (std::vector<Observation>{pc::FileNotWritten{"RO.CFG", Why::kReadOnly},
                                              pc::FileNotWritten{"DIR.CFG", Why::kDirectory},
                                              pc::FileNotWritten{"GONE.CFG", Why::kMissing}}));
}

TEST_F(DosObservationTest, WritesToAHandleNeverOpenedSayNothing) {
  // The failed open said why; its handle FFFFh then fails every write, as on DOS.
  EXPECT_TRUE(Transfer(0x40, 0xFFFF, 1).carry);
  EXPECT_TRUE(Transfer(0x40, 7, 1).carry);
  EXPECT_TRUE(seen().empty());
}

}  // namespace
