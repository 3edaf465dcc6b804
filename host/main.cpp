// veldrin: runs the intro on its virtual PC.
#include <iostream>
#include <string>
#include <vector>

#include "host/launcher.h"
#include "host/window/front_end.h"
#include "host/window/key_router.h"
#include "intro/main_flow.h"
#include "startup/data_segment.h"
#include "startup/program_entry.h"

int main(int argc, char** argv) {
  // Launch takes the arguments without the program's name, so argv[0] is left out.
  const std::vector<std::string> args(argv + 1, argv + argc);
  // The fields are filled by position, so this list must keep the order of Program's members.
  const host::Program program{DataSegmentImage(), [] { ProgramEntry(IntroMain); },
                              window::RunFrontEnd, window::HotkeyHelp(), std::nullopt};
  return host::Launch(args, program, std::cout, std::cerr);
}
