#include "host/commands.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "host/audio_file.h"
#include "host/channel_buffers.h"
#include "host/library_commands.h"
#include "host/plugin_host.h"
#include "host/render_options.h"

namespace flmhost {

namespace {

// The most characters of a plug-in's text a listing shows.
constexpr int kShownText = 64;

// A progress line on a terminal, redrawn when the percentage changes.
class Progress {
  public:
    explicit Progress(long long total) : total_(total), shown_(isatty(STDERR_FILENO) != 0) {}
    ~Progress() {
        if (shown_ && last_ >= 0) {
            std::fputs("\n", stderr);
        }
    }
    void update(long long done) {
        if (!shown_ || total_ <= 0) {
            return;
        }
        const int percent = static_cast<int>(std::min<long long>(100, 100 * done / total_));
        if (percent != last_) {
            last_ = percent;
            std::fprintf(stderr, "\rflmhost: rendering %3d%%", percent);
            std::fflush(stderr);
        }
    }

  private:
    long long total_;
    bool shown_;
    int last_ = -1;
};

}  // namespace

int commandRender(const std::vector<std::string>& args) {
    const RenderOptions options = parseRenderOptions(args);
    if (options.viaLibrary) {
        return renderViaLibrary(options);
    }
    PluginHost plugin(options.plugin);
    InputFile input(options.input);

    plugin.setSampleRate(static_cast<float>(input.sampleRate()));
    plugin.setBlockSize(options.block);
    plugin.resume();
    applySettings(plugin, options);

    OutputFile output(options.output, input.sampleRate());
    exportPreset(plugin, options);
    const int channels = input.channels();
    const auto block = static_cast<std::size_t>(options.block);
    std::vector<float> interleavedIn(block * static_cast<std::size_t>(channels));
    std::vector<float> interleavedOut(2 * block);
    ChannelBuffers buffers(plugin.inputCount(), plugin.outputCount(), options.block);
    Progress progress(input.frames());
    long long done = 0;
    for (;;) {
        const int n = input.read(interleavedIn.data(), options.block);
        if (n <= 0) {
            break;
        }
        buffers.fill(interleavedIn.data(), channels, n);
        plugin.process(buffers.inputs(), buffers.outputs(), n);
        buffers.takeStereo(interleavedOut.data(), n);
        output.write(interleavedOut.data(), n);
        done += n;
        progress.update(done);
    }
    output.commit();
    return 0;
}

int commandParams(const std::vector<std::string>& args) {
    PluginHost plugin(parsePluginOnly("params", args));
    std::printf("%-5s  %-8s  %-6s  %-8s  %s\n", "index", "name", "label", "display", "value");
    for (int i = 0; i < plugin.parameterCount(); ++i) {
        // Other plug-ins' texts can be long; a row stays a row.
        std::printf("%5d  %-8.*s  %-6.*s  %-8.*s  %.6f\n", i, kShownText,
                    plugin.parameterName(i).c_str(), kShownText, plugin.parameterLabel(i).c_str(),
                    kShownText, plugin.parameterDisplay(i).c_str(),
                    static_cast<double>(plugin.parameter(i)));
    }
    return 0;
}

int commandPrograms(const std::vector<std::string>& args) {
    PluginHost plugin(parsePluginOnly("programs", args));
    const int current = plugin.program();
    for (int p = 0; p < plugin.programCount(); ++p) {
        std::printf("%c %2d  %.*s\n", p == current ? '*' : ' ', p, kShownText,
                    plugin.programName(p).c_str());
    }
    return 0;
}

}  // namespace flmhost
