#include "platform/pluginlib/control_state.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

constexpr std::uint8_t kMarker[4] = {1, 1, 1, 1};
// Entry positions are aligned relative to the marker.
constexpr std::size_t kDataStart = kControlStateHeaderSize;

void putBigEndian(std::vector<std::uint8_t>& out, std::uint64_t v, int bytes) {
    for (int k = bytes - 1; k >= 0; --k) {
        out.push_back(static_cast<std::uint8_t>((v >> (8 * k)) & 0xFF));
    }
}

std::uint64_t getBigEndian(const std::uint8_t* p, int bytes) {
    std::uint64_t v = 0;
    for (int k = 0; k < bytes; ++k) {
        v = (v << 8) | p[k];
    }
    return v;
}

void padToFour(std::vector<std::uint8_t>& out) {
    while ((out.size() - kDataStart) % 4 != 0) {
        out.push_back(0);
    }
}

std::size_t valueSize(char type) {
    switch (type) {
        case 'd':
            return 8;
        case 'l':
        case 'f':
        case 's':
            return 4;
        default:
            return 0;
    }
}

// Our part of the header: the chunk's type and its name as a length-prefixed
// text; the rest stays zero for the host.
void writeHeader(std::vector<std::uint8_t>& out) {
    out.assign(kControlStateHeaderSize, 0);
    for (int k = 0; k < 4; ++k) {
        out[4 + static_cast<std::size_t>(k)] =
            static_cast<std::uint8_t>((kControlStateChunkType >> (8 * (3 - k))) & 0xFF);
    }
    const std::size_t length = sizeof kControlStateChunkName - 1;
    out[8] = static_cast<std::uint8_t>(length);
    std::memcpy(&out[9], kControlStateChunkName, length);
}

}  // namespace

std::vector<std::uint8_t> writeControlState(const std::vector<ControlStateEntry>& entries) {
    std::vector<std::uint8_t> out;
    writeHeader(out);
    out.insert(out.end(), kMarker, kMarker + 4);
    for (const ControlStateEntry& e : entries) {
        out.push_back(static_cast<std::uint8_t>(e.type));
        out.push_back('_');
        out.insert(out.end(), e.name.begin(), e.name.end());
        out.push_back(0);
        padToFour(out);
        switch (e.type) {
            case 'd': {
                std::uint64_t bits = 0;
                std::memcpy(&bits, &e.continuous, sizeof bits);
                putBigEndian(out, bits, 8);
                break;
            }
            case 'f': {
                const auto f = static_cast<float>(e.continuous);
                std::uint32_t bits = 0;
                std::memcpy(&bits, &f, sizeof bits);
                putBigEndian(out, bits, 4);
                break;
            }
            case 's':
                putBigEndian(out, static_cast<std::uint16_t>(e.discrete), 2);
                putBigEndian(out, 0, 2);
                break;
            default:
                putBigEndian(out, static_cast<std::uint32_t>(e.discrete), 4);
                break;
        }
    }
    const auto total = static_cast<std::uint32_t>(out.size());
    std::memcpy(out.data(), &total, sizeof total);
    return out;
}

bool readControlState(const std::uint8_t* data, std::size_t size,
                      std::vector<ControlStateEntry>& entries) {
    entries.clear();
    if (data == nullptr || size < kControlStateHeaderSize) {
        return false;
    }
    std::uint32_t declared = 0;
    std::memcpy(&declared, data, sizeof declared);
    if (declared > size || declared <= kControlStateHeaderSize + 4) {
        return false;
    }
    const std::uint8_t* base = data + kDataStart;
    const std::size_t dataSize = declared - kControlStateHeaderSize;
    if (std::memcmp(base, kMarker, 4) != 0) {
        return false;
    }

    std::vector<ControlStateEntry> parsed;
    std::size_t at = 4;
    while (at < dataSize) {
        if (dataSize - at < 3) {
            return false;
        }
        ControlStateEntry e;
        e.type = static_cast<char>(base[at]);
        const std::size_t width = valueSize(e.type);
        if (width == 0) {
            return false;
        }
        at += 2;
        const std::size_t room = std::min(dataSize - at, kControlStateMaxNameLength + 1);
        const void* nul = std::memchr(base + at, 0, room);
        if (nul == nullptr) {
            return false;
        }
        const auto length =
            static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - (base + at));
        e.name.assign(reinterpret_cast<const char*>(base + at), length);
        at += length + 1;
        at += (4 - at % 4) % 4;
        if (at > dataSize || dataSize - at < width) {
            return false;
        }
        const std::uint8_t* v = base + at;
        switch (e.type) {
            case 'd': {
                const std::uint64_t bits = getBigEndian(v, 8);
                std::memcpy(&e.continuous, &bits, sizeof bits);
                break;
            }
            case 'f': {
                const auto bits = static_cast<std::uint32_t>(getBigEndian(v, 4));
                float f = 0.0f;
                std::memcpy(&f, &bits, sizeof bits);
                e.continuous = static_cast<double>(f);
                break;
            }
            case 's':
                e.discrete = static_cast<std::int16_t>(getBigEndian(v, 2));
                break;
            default:
                e.discrete =
                    static_cast<std::int32_t>(static_cast<std::uint32_t>(getBigEndian(v, 4)));
                break;
        }
        if (!std::isfinite(e.continuous)) {
            return false;
        }
        at += width;
        parsed.push_back(std::move(e));
    }
    entries = std::move(parsed);
    return true;
}
