// The data files as the build made them, and the output of programs run on them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

inline std::string BuiltPath(const std::string& name) {
  return std::string(VELDRIN_DATA_DIR) + "/" + name;
}

inline std::vector<uint8_t> ReadBuilt(const std::string& name) {
  std::ifstream in(BuiltPath(name), std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Standard output of a shell command; empty when it cannot be run.
inline std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, n);
    pclose(pipe);
  }
  return out;
}

inline bool HaveProgram(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}
