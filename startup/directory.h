// Directory services over DOS's find-first / find-next services. The searches use the current
// disk transfer area, as DOS gives it.
#pragma once

#include <cstdint>

#include "platform/far.h"

// Entries matching pattern: the first one found, then those whose attribute masked with 1Fh
// equals attribute; 255 at most.
uint8_t DirCount(pc::Far pattern, uint8_t attribute);
// Writes one record per entry that DirCount counts, one paragraph each, from destination.
void DirList(pc::Far pattern, pc::Far destination, uint8_t attribute);
// Fills Data().startup.fileList with the plain files matching pattern and
// Data().startup.directoryList with the subdirectories.
void ListDirectory(pc::Far pattern);
