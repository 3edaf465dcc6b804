// veldrin: runs the intro on its virtual PC.
#include <iostream>
#include <string>
#include <vector>

#include "host/launcher.h"
#include "host/window/front_end.h"
#include "host/window/key_router.h"
#include "program/veldrin.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const host::Program program{program::Veldrin(), window::RunFrontEnd, window::HotkeyHelp(),
                              std::nullopt};
  return host::Launch(args, program, std::cout, std::cerr);
}
