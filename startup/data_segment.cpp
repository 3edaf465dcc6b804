#include "startup/data_segment.h"

#include <cstdlib>
#include <cstring>

#include "platform/pc.h"

DataSegment& Data() {
  return pc::Ref<DataSegment>(pc::Far{0, pc::Layout().data});
}

pc::Far DataFar(const void* field) {
  const auto* base = reinterpret_cast<const uint8_t*>(&Data());
  const auto* at = static_cast<const uint8_t*>(field);
  if (at < base || at >= base + sizeof(DataSegment)) std::abort();
  return pc::Far{static_cast<uint16_t>(at - base), pc::Layout().data};
}

std::vector<uint8_t> DataSegmentImage() {
  const DataSegment initial{};
  std::vector<uint8_t> image(sizeof initial);
  std::memcpy(image.data(), &initial, sizeof initial);
  return image;
}
