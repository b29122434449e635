#include "host/library_commands.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <utility>

#include "host/audio_file.h"
#include "host/channel_buffers.h"
#include "host/library_host.h"
#include "host/plugin_host.h"
#include "host/session_file.h"
#include "host/window_loop.h"
#include "host/x11_window.h"

namespace flmhost {

namespace {

constexpr OSType kMonoType = fourCharCode("uiRT");
constexpr OSType kStereoType = fourCharCode("rtst");
constexpr char kPageTableType[] = "DXMLPAGETABLE";
constexpr char kPageTableName[] = "IDR_DXMLPAGETABLE";
// Without sound the instance runs at the rate a plug-in starts with.
constexpr double kWindowSampleRate = 44100.0;

// The parameters are the continuous controls before Master Bypass, control
// number = index + 1.
int parameterControlCount(const CEffectProcessRTAS& process) {
    int count = 0;
    while (count < process.getNumControls() && count + 1 != process.getMasterBypassControl() &&
           process.getControl(count + 1)->isContinuous()) {
        ++count;
    }
    return count;
}

// Restores the session file's control state, then sets each --set value and
// Master Bypass, as a host sets its controls. Throws HostError, changing
// nothing, on a bad name, value or session file.
void applyLibrarySettings(const LibraryHost& library, CEffectProcessRTAS& process,
                          const RenderOptions& options) {
    // Check everything that comes from outside before the instance moves.
    std::vector<std::uint8_t> restored;
    if (!options.stateIn.empty()) {
        restored =
            sessionFileChunk(library.group(), readSessionFile(options.stateIn), options.stateIn);
    }
    const int parameters = parameterControlCount(process);
    std::vector<std::pair<int, float>> values;
    for (const ParameterSetting& s : options.settings) {
        const int index = resolveParameter(
            parameters, [&process](int i) { return process.getControl(i + 1)->getName(); }, s.name);
        values.emplace_back(index + 1, parseValue(s.name, s.value));
    }
    if (!restored.empty() && !process.loadControlState(restored.data(), restored.size())) {
        throw HostError("session file '" + options.stateIn + "' holds a damaged control state");
    }
    // As a host sets its controls: each change reaches the plug-in through
    // the binding, within the control's range.
    for (const auto& v : values) {
        const CPluginControl* control = process.getControl(v.first);
        process.setControlValue(v.first, control->continuousToValue(v.second));
    }
    if (options.bypass && process.getMasterBypassControl() != 0) {
        process.setControlValue(process.getMasterBypassControl(), 1);
    }
}

// The session file of the controls' values now, written beside its place and
// renamed into it on commit; null without --state-out.
std::unique_ptr<SessionFileWriter> prepareSessionFile(const LibraryHost& library,
                                                      const CEffectProcessRTAS& process,
                                                      const RenderOptions& options) {
    if (options.stateOut.empty()) {
        return nullptr;
    }
    return std::make_unique<SessionFileWriter>(
        options.stateOut,
        sessionFileBytes(library.group(), process.getTypeId(), process.saveControlState()));
}

}  // namespace

int renderViaLibrary(const RenderOptions& options) {
    LibraryHost library(options.plugin);
    InputFile input(options.input);
    const int channels = input.channels();
    const std::string typeName =
        !options.type.empty() ? options.type : (channels == 1 ? "mono" : "stereo");
    const CEffectTypeRTAS& type = library.type(typeName == "mono" ? kMonoType : kStereoType);
    if (type.getInputChannels() != channels) {
        throw HostError("the " + typeName + " type takes a " +
                        (type.getInputChannels() == 1 ? "mono" : "stereo") + " input, '" +
                        options.input + "' has " + std::to_string(channels) + " channels");
    }
    CEffectProcessRTAS& process = library.instantiate(type, input.sampleRate());
    applyLibrarySettings(library, process, options);
    const std::unique_ptr<SessionFileWriter> state = prepareSessionFile(library, process, options);

    OutputFile output(options.output, input.sampleRate(), channels);
    ChannelBuffers buffers(channels, channels, options.block);
    std::vector<float> interleaved(static_cast<std::size_t>(options.block) *
                                   static_cast<std::size_t>(channels));
    for (;;) {
        const int n = input.read(interleaved.data(), options.block);
        if (n <= 0) {
            break;
        }
        buffers.fill(interleaved.data(), channels, n);
        process.render(buffers.inputs(), buffers.outputs(), n);
        if (channels == 2) {
            buffers.takeStereo(interleaved.data(), n);
            output.write(interleaved.data(), n);
        } else {
            // The mono type wrote its one channel.
            output.write(buffers.outputs()[0], n);
        }
    }
    output.commit();
    if (state != nullptr) {
        state->commit();
    }
    return 0;
}

int windowViaLibrary(const WindowOptions& windowOptions) {
    const RenderOptions& options = windowOptions.settings;
    // Connected first: without a display there is nothing to load a plug-in for.
    TopLevelWindow window;
    LibraryHost library(options.plugin);
    const CEffectTypeRTAS& type = library.type(options.type == "mono" ? kMonoType : kStereoType);
    CEffectProcessRTAS& process = library.instantiate(type, kWindowSampleRate);
    applyLibrarySettings(library, process, options);
    // The view's size is the plug-in's fixed answer, never one read from the
    // editor.
    const PlugInViewRect view = process.getViewSize();
    const std::vector<std::string> names = nameVariants(library.group().getPlugInNames());
    window.create(view.right - view.left, view.bottom - view.top,
                  names.empty() ? std::string() : names.front());
    if (!process.openView(reinterpret_cast<void*>(static_cast<std::uintptr_t>(window.id())))) {
        throw HostError("the plug-in could not open its window");
    }
    {
        StopOnSignal signals;
        runWindowLoop(window, [&process] { process.idleView(); });
    }
    process.closeView();
    // What the window's controls moved is in the controls now.
    if (const std::unique_ptr<SessionFileWriter> state =
            prepareSessionFile(library, process, options)) {
        state->commit();
    }
    return 0;
}

int commandPageTable(const std::vector<std::string>& args) {
    if (!args.empty()) {
        throw HostError("pagetable takes no arguments, got '" + args[0] + "'");
    }
    LibraryHost library;
    const std::string table = library.resource(kPageTableType, kPageTableName);
    if (std::fwrite(table.data(), 1, table.size(), stdout) != table.size() ||
        std::fflush(stdout) != 0) {
        throw HostError("cannot write the page table to the standard output");
    }
    return 0;
}

}  // namespace flmhost
