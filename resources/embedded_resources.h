#pragma once

#include <cstddef>

namespace flm {

// A file compiled into the program: its bytes and their count.
struct EmbeddedResource {
    const unsigned char* data;
    std::size_t size;
};

// The PNG picture with resource number `number` (128 to 140, 153: the window
// art), or {nullptr, 0} when there is no picture of that number.
EmbeddedResource findPngResource(int number);

// One row of the generated table behind findPngResource.
struct EmbeddedResourceEntry {
    int number;
    const unsigned char* data;
    std::size_t size;
};

extern const EmbeddedResourceEntry kEmbeddedPngTable[];
extern const std::size_t kEmbeddedPngCount;

}  // namespace flm
