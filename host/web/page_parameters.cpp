#include "host/web/page_parameters.h"

#include "host/option_values.h"

namespace web {

PageMachine ReadPageMachine(std::string_view sb, std::string_view mem,
                            std::vector<std::string>& errors) {
  PageMachine machine;
  try {
    if (!sb.empty()) machine.card = host::ParseSoundBlaster(sb);
  } catch (const host::OptionValueError& e) {
    errors.push_back(std::string("sb: ") + e.what());
  }
  try {
    if (!mem.empty()) machine.memory_kb = host::ParseMemoryKb(mem);
  } catch (const host::OptionValueError& e) {
    errors.push_back(std::string("mem: ") + e.what());
  }
  return machine;
}

}  // namespace web
