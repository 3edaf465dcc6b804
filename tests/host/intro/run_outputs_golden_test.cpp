// The launcher's headless outputs of whole runs, pinned by hash in golden/run_outputs.txt: the
// built veldrin run as a user runs it (a process, on a fresh copy of the built data), for the
// tour, the whole intro and the runs on machines and data folders that do not suit it. Every
// output a user keeps is hashed: the screenshots' pictures (indices and palette, not the PNG
// encoding), the WAV, the console file, standard output, standard error (with the run's
// folders named by placeholders), the exit status and the settings file the run left behind.
// Any change of the host layer that changes one of them fails here. For an intended change,
//   VELDRIN_UPDATE_GOLDEN=1 build/tests/host/host_intro_tests --gtest_filter='RunOutputs*'
// writes the file anew (and reports a skip).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/host_fixture.h"
#include "tests/host/png_reader.h"

namespace {

namespace fs = std::filesystem;

const fs::path kGoldenFile = fs::path(VELDRIN_SOURCE_DIR) / "tests/host/golden/run_outputs.txt";

uint64_t Fnv1a(const std::string& bytes, uint64_t hash = 0xcbf29ce484222325ull) {
  for (unsigned char c : bytes) hash = (hash ^ c) * 0x100000001b3ull;
  return hash;
}

std::string Hex(uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::string Quote(const std::string& arg) {
  return "'" + Replace(arg, "'", "'\\''") + "'";
}

struct Scenario {
  const char* name;
  std::vector<std::string> args;      // after --headless --data DIR
  std::vector<std::string> shots;     // frames ("end" for the end)
  const char* remove_file = nullptr;  // from the data copy before the run
};

std::string KeysFile(const std::string& name) {
  std::ifstream in(fs::path(VELDRIN_SOURCE_DIR) / "scripts" / name);
  std::string keys((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  while (!keys.empty() && (keys.back() == '\n' || keys.back() == '\r')) keys.pop_back();
  return keys;
}

std::vector<Scenario> Scenarios() {
  const std::vector<std::string> exit_from_menu = {"--keys", "700:Esc", "--max-frames", "3000"};
  auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = exit_from_menu;
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  };
  return {
      {"tour",
       {"--keys", KeysFile("tour.keys"), "--max-frames", "5200"},
       {"650", "900", "1400", "2300", "3200", "4200", "end"}},
      {"whole-intro",
       {"--keys", KeysFile("whole-intro.keys"), "--max-frames", "30000"},
       {"350", "1050", "1550", "2050", "2650", "3300", "4000", "end"}},
      {"exit-from-menu", exit_from_menu, {"600", "end"}},
      {"no-card", with({"--sb", "none"}), {"600", "end"}},
      {"card-elsewhere", with({"--sb", "240,5,1"}), {"end"}},
      {"other-irq", with({"--sb", "220,7,1"}), {"600"}},
      {"other-dma", with({"--sb", "220,5,3"}), {"600"}},
      {"little-memory", with({"--mem", "64"}), {"end"}},
      {"no-sprites", exit_from_menu, {"end"}, "SPRITES.PCX"},
      {"no-settings", exit_from_menu, {"600", "end"}, "VELDRIN.CFG"},
      {"quiet-no-card", with({"--sb", "none", "--quiet"}), {}},
  };
}

class RunOutputsGoldenTest : public HostTest {
 protected:
  // name value lines: every output of scenario s.
  std::map<std::string, std::string> Run(const Scenario& s) {
    const fs::path data = dir() / (std::string(s.name) + "-data");
    const fs::path out = dir() / (std::string(s.name) + "-out");
    fs::copy(VELDRIN_DATA_DIR, data, fs::copy_options::recursive);
    fs::create_directories(out);
    if (s.remove_file) fs::remove(data / s.remove_file);
    std::vector<std::string> args = {"--headless", "--data", data.string()};
    args.insert(args.end(), s.args.begin(), s.args.end());
    args.insert(args.end(),
                {"--wav", (out / "run.wav").string(), "--console", (out / "run.con").string()});
    for (const std::string& shot : s.shots) {
      args.insert(args.end(), {"--screenshot", shot + ":" + (out / (shot + ".png")).string()});
    }
    std::string command = Quote(VELDRIN_EXECUTABLE);
    for (const std::string& arg : args) command += " " + Quote(arg);
    command += " >" + Quote((out / "stdout").string()) + " 2>" + Quote((out / "stderr").string());
    const int raw = std::system(command.c_str());

    std::map<std::string, std::string> outputs;
    outputs["status"] = WIFEXITED(raw) ? std::to_string(WEXITSTATUS(raw)) : "signal";
    outputs["wav"] = Hex(Fnv1a(Read(out / "run.wav")));
    outputs["console"] = Hex(Fnv1a(Read(out / "run.con")));
    outputs["stdout"] = Hex(Fnv1a(Read(out / "stdout")));
    std::string err = Read(out / "stderr");
    err = Replace(err, fs::absolute(data).lexically_normal().string(), "DATA");
    err = Replace(err, out.string(), "OUT");
    outputs["stderr"] = Hex(Fnv1a(err));
    outputs["settings"] =
        fs::exists(data / "VELDRIN.CFG") ? Hex(Fnv1a(Read(data / "VELDRIN.CFG"))) : "none";
    for (const std::string& shot : s.shots) {
      const IndexedPng png = ReadIndexedPng((out / (shot + ".png")).string());
      std::string picture = std::to_string(png.width) + "x" + std::to_string(png.height) + ":";
      for (const png_color& c : png.palette) picture += {char(c.red), char(c.green), char(c.blue)};
      picture.append(png.pixels.begin(), png.pixels.end());
      outputs["shot-" + shot] = png.ok ? Hex(Fnv1a(picture)) : "unreadable";
    }
    fs::remove_all(data);
    fs::remove_all(out);
    return outputs;
  }
};

TEST_F(RunOutputsGoldenTest, EveryOutputOfTheTourAndTheEndToEndRunsStaysAsRecorded) {
  if (!fs::exists(fs::path(VELDRIN_DATA_DIR) / "VELDRIN.CFG")) GTEST_SKIP() << "no built data";
  std::map<std::string, std::string> actual;  // "scenario output" -> value
  for (const Scenario& s : Scenarios()) {
    for (const auto& [output, value] : Run(s)) actual[std::string(s.name) + " " + output] = value;
  }
  const char* update = std::getenv("VELDRIN_UPDATE_GOLDEN");
  if (update && *update && std::string(update) != "0") {
    std::ofstream file(kGoldenFile);
    file << "# scenario output value (tests/host/intro/run_outputs_golden_test.cpp)\n";
    for (const auto& [key, value] : actual) file << key << " " << value << "\n";
    GTEST_SKIP() << "wrote " << kGoldenFile << "; nothing was compared";
  }
  std::ifstream in(kGoldenFile);
  ASSERT_TRUE(in) << "cannot read " << kGoldenFile;
  std::map<std::string, std::string> golden;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const size_t last = line.rfind(' ');
    golden[line.substr(0, last)] = line.substr(last + 1);
  }
  for (const auto& [key, value] : golden) {
    ASSERT_TRUE(actual.contains(key)) << key << " was not produced";
    EXPECT_EQ(actual.at(key), value)
        << key << " differs from " << kGoldenFile
        << " (VELDRIN_UPDATE_GOLDEN=1 rewrites it, for an intended change only)";
  }
  EXPECT_EQ(actual.size(), golden.size()) << "outputs without a recorded value";
}

}  // namespace
