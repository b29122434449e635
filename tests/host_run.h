// Running the project's programs from tests and reading the WAV files they
// write; shared by the tests that drive the command-line host.
#pragma once

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace flmtest {

struct Result {
    int status;
    std::string out;
    std::string err;
};

inline std::string readAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// What a WAV file holds, read from its chunks.
struct Wav {
    int format = 0;  // 1 integer PCM, 3 float
    int channels = 0;
    int rate = 0;
    int bits = 0;
    std::vector<float> samples;  // interleaved

    std::size_t frames() const {
        return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0;
    }
};

inline std::uint32_t le(const std::string& s, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int k = bytes - 1; k >= 0; --k) {
        v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<std::size_t>(k)]);
    }
    return v;
}

inline bool readWav(const std::string& path, Wav& wav) {
    const std::string s = readAll(path);
    if (s.size() < 12 || s.compare(0, 4, "RIFF") != 0 || s.compare(8, 4, "WAVE") != 0) {
        return false;
    }
    for (std::size_t at = 12; at + 8 <= s.size();) {
        const std::string id = s.substr(at, 4);
        const std::size_t size = le(s, at + 4, 4);
        const std::size_t body = at + 8;
        if (body + size > s.size()) {
            return false;
        }
        if (id == "fmt ") {
            wav.format = static_cast<int>(le(s, body, 2));
            wav.channels = static_cast<int>(le(s, body + 2, 2));
            wav.rate = static_cast<int>(le(s, body + 4, 4));
            wav.bits = static_cast<int>(le(s, body + 14, 2));
        } else if (id == "data") {
            const std::size_t width = static_cast<std::size_t>(wav.bits / 8);
            for (std::size_t k = 0; width > 0 && k + width <= size; k += width) {
                const std::uint32_t raw = le(s, body + k, static_cast<int>(width));
                float v = 0.0f;
                if (wav.format == 3 && width == 4) {
                    std::memcpy(&v, &raw, 4);
                } else if (wav.format == 1 && width == 3) {
                    const std::int32_t signedRaw = static_cast<std::int32_t>(raw << 8) >> 8;
                    v = static_cast<float>(signedRaw) / 8388608.0f;
                } else {
                    return false;
                }
                wav.samples.push_back(v);
            }
        }
        at = body + size + (size & 1);
    }
    return wav.channels > 0;
}

// Runs program with args (already quoted as the shell needs) with no input;
// its output streams pass through files in dir.
inline Result runProgram(const std::string& program, const std::string& args,
                         const std::string& dir) {
    const std::string out = dir + "/stdout.txt";
    const std::string err = dir + "/stderr.txt";
    const std::string cmd =
        "'" + program + "' " + args + " >'" + out + "' 2>'" + err + "' </dev/null";
    const int raw = std::system(cmd.c_str());
    Result r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readAll(out), readAll(err)};
    std::remove(out.c_str());
    std::remove(err.c_str());
    return r;
}

// Writes mono 32-bit float samples as a WAV file; false when it cannot.
inline bool writeMonoFloatWav(const std::string& path, const std::vector<float>& samples,
                              int rate) {
    std::ofstream f(path, std::ios::binary);
    auto put = [&f](std::uint32_t v, int bytes) {
        for (int k = 0; k < bytes; ++k) {
            f.put(static_cast<char>((v >> (8 * k)) & 0xFFu));
        }
    };
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 4);
    f.write("RIFF", 4);
    put(36 + dataBytes, 4);
    f.write("WAVEfmt ", 8);
    put(16, 4);
    put(3, 2);  // IEEE float
    put(1, 2);
    put(static_cast<std::uint32_t>(rate), 4);
    put(static_cast<std::uint32_t>(rate) * 4, 4);
    put(4, 2);
    put(32, 2);
    f.write("data", 4);
    put(dataBytes, 4);
    for (float v : samples) {
        std::uint32_t raw = 0;
        std::memcpy(&raw, &v, 4);
        put(raw, 4);
    }
    return static_cast<bool>(f);
}

// A failed command as the host reports one: a non-zero exit and one line on
// standard error, "flmhost: " and the message.
inline void expectOneErrorLine(const Result& r, const std::string& what, const char* message) {
    EXPECT_NE(r.status, 0) << what;
    EXPECT_NE(r.err.find(message), std::string::npos) << what << "\n" << r.err;
    EXPECT_EQ(r.err.rfind("flmhost: ", 0), 0u) << what << "\n" << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << what << "\n" << r.err;
}

// The names in a folder, sorted, without "." and "..".
inline std::vector<std::string> listFolder(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* e = readdir(d)) {
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
                names.push_back(e->d_name);
            }
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace flmtest
