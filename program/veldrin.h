// The intro's description for its hosts.
#pragma once

#include "program/description.h"

namespace program {

const Description& Veldrin();

}  // namespace program
