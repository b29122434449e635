#include "resources/embedded_resources.h"

namespace flm {

EmbeddedResource findPngResource(int number) {
    for (std::size_t i = 0; i < kEmbeddedPngCount; ++i) {
        if (kEmbeddedPngTable[i].number == number) {
            return {kEmbeddedPngTable[i].data, kEmbeddedPngTable[i].size};
        }
    }
    return {nullptr, 0};
}

}  // namespace flm
