#include "host/session_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/plugin_host.h"
#include "platform/pluginlib/control_state.h"

namespace flmhost {

namespace {

constexpr char kMagic[8] = {'F', 'L', 'M', 'S', 'E', 'S', 'S', '\0'};
constexpr std::uint32_t kVersion = 1;
constexpr std::size_t kNameField = 32;

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>((v >> shift) & 0xFF));
    }
}

std::uint32_t get32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return (static_cast<std::uint32_t>(b[at]) << 24) |
           (static_cast<std::uint32_t>(b[at + 1]) << 16) |
           (static_cast<std::uint32_t>(b[at + 2]) << 8) | static_cast<std::uint32_t>(b[at + 3]);
}

std::string quoted(const std::string& path) {
    return "'" + path + "'";
}

}  // namespace

std::vector<std::uint8_t> sessionFileBytes(const CEffectGroup& group, OSType typeId,
                                           const std::vector<std::uint8_t>& chunk) {
    std::vector<std::uint8_t> out(kMagic, kMagic + sizeof kMagic);
    put32(out, kVersion);
    put32(out, group.getMakerId());
    put32(out, group.getType(0) != nullptr ? group.getType(0)->getProductId() : 0);
    put32(out, typeId);
    put32(out, kControlStateChunkType);
    std::uint8_t name[kNameField] = {};
    std::memcpy(name, kControlStateChunkName, sizeof kControlStateChunkName);
    out.insert(out.end(), name, name + kNameField);
    put32(out, static_cast<std::uint32_t>(chunk.size()));
    out.insert(out.end(), chunk.begin(), chunk.end());
    return out;
}

std::vector<std::uint8_t> sessionFileChunk(const CEffectGroup& group,
                                           const std::vector<std::uint8_t>& bytes,
                                           const std::string& path) {
    const auto fail = [&path](const std::string& why) {
        return HostError("session file " + quoted(path) + " " + why);
    };
    if (bytes.size() < kSessionHeaderSize ||
        std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
        throw fail("is not a session file");
    }
    if (get32(bytes, 8) != kVersion) {
        throw fail("has an unknown format version " + std::to_string(get32(bytes, 8)));
    }
    const CEffectTypeRTAS* saved = group.findType(get32(bytes, 20));
    if (get32(bytes, 12) != group.getMakerId() || saved == nullptr ||
        get32(bytes, 16) != saved->getProductId()) {
        throw fail("belongs to another plug-in");
    }
    std::uint8_t name[kNameField] = {};
    std::memcpy(name, kControlStateChunkName, sizeof kControlStateChunkName);
    if (get32(bytes, 24) != kControlStateChunkType ||
        std::memcmp(&bytes[28], name, kNameField) != 0) {
        throw fail("holds another kind of chunk");
    }
    const std::uint32_t length = get32(bytes, 60);
    if (length != bytes.size() - kSessionHeaderSize) {
        throw fail("is truncated or has a wrong chunk length");
    }
    return std::vector<std::uint8_t>(bytes.begin() + kSessionHeaderSize, bytes.end());
}

std::vector<std::uint8_t> readSessionFile(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        throw HostError("cannot read session file " + quoted(path) + ": " + std::strerror(errno));
    }
    if (!S_ISREG(st.st_mode)) {
        throw HostError("cannot read session file " + quoted(path) + ": not a regular file");
    }
    if (static_cast<unsigned long long>(st.st_size) > kSessionMaxSize) {
        throw HostError("session file " + quoted(path) + " is too large to be a session file");
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        throw HostError("cannot read session file " + quoted(path) + ": " + std::strerror(errno));
    }
    // Read one byte past the limit, so that a file that grew is caught.
    std::vector<std::uint8_t> bytes(kSessionMaxSize + 1);
    const std::size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        throw HostError("cannot read session file " + quoted(path));
    }
    if (got > kSessionMaxSize) {
        throw HostError("session file " + quoted(path) + " is too large to be a session file");
    }
    bytes.resize(got);
    return bytes;
}

SessionFileWriter::SessionFileWriter(const std::string& path,
                                     const std::vector<std::uint8_t>& bytes)
    : temp_(path, "session file") {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(temp_.fd(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            temp_.fail(std::strerror(errno));
        }
        done += static_cast<std::size_t>(n);
    }
}

void SessionFileWriter::commit() {
    temp_.commit();
}

}  // namespace flmhost
