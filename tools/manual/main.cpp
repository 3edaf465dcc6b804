// veldrin-manual: writes the launcher's man page or its bash completion, made from the option
// table and the help text that --help shows.
//
//   veldrin-manual man OUT VERSION DATE
//   veldrin-manual completion OUT
#include <fstream>
#include <iostream>
#include <string>

#include "host/launcher.h"
#include "host/options.h"
#include "host/window/key_router.h"
#include "program/veldrin.h"
#include "tools/manual/completion.h"
#include "tools/manual/man_page.h"

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  if (!((what == "man" && argc == 5) || (what == "completion" && argc == 3))) {
    std::cerr << "usage: veldrin-manual man OUT VERSION DATE | completion OUT\n";
    return 2;
  }
  std::ofstream out(argv[2], std::ios::binary);
  if (what == "man") {
    // The program as veldrin runs it; the data folder is named by its variable, as it is for
    // every user.
    const host::Program program{program::Veldrin(), nullptr, window::HotkeyHelp(), std::nullopt};
    manual::WriteManPage(out, host::OptionTable(), host::Help(program, std::nullopt),
                         {argv[3], argv[4]});
  } else {
    manual::WriteCompletion(out, host::OptionTable());
  }
  out.close();
  if (!out) {
    std::cerr << "veldrin-manual: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
