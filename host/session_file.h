// The host's session file: the saved control state of one instance, behind a
// header that names the plug-in (maker, product and type identifiers) and the
// chunk (type, name, length). All numbers are big-endian:
//   0  8  "FLMSESS" and a NUL
//   8  4  format version, 1
//  12  4  maker identifier      16  4  product identifier
//  20  4  type identifier of the instance that saved it
//  24  4  chunk type            28 32  chunk name, NUL-padded
//  60  4  chunk length N        64  N  the chunk
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/temp_file.h"
#include "platform/pluginlib/effect_group.h"

namespace flmhost {

constexpr std::size_t kSessionHeaderSize = 64;
// Far beyond any control state; a larger file is not one of ours.
constexpr std::size_t kSessionMaxSize = 1 << 20;

// The file's bytes for a chunk of the instance of type typeId in group.
std::vector<std::uint8_t> sessionFileBytes(const CEffectGroup& group, OSType typeId,
                                           const std::vector<std::uint8_t>& chunk);

// The chunk held by the bytes of a session file, after checking every field
// against group (the type may be any of the group's). Throws HostError naming
// what is wrong; path is for the message.
std::vector<std::uint8_t> sessionFileChunk(const CEffectGroup& group,
                                           const std::vector<std::uint8_t>& bytes,
                                           const std::string& path);

// Reads a whole session file of at most kSessionMaxSize bytes; throws HostError.
std::vector<std::uint8_t> readSessionFile(const std::string& path);
// Writes bytes to a temporary file beside path; commit renames it into place,
// and a writer never committed removes it.
class SessionFileWriter {
  public:
    SessionFileWriter(const std::string& path, const std::vector<std::uint8_t>& bytes);
    void commit();

  private:
    TempFile temp_;
};

}  // namespace flmhost
