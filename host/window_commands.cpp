// `flmhost window` and `flmhost snapshot`: the plug-in's editor reached
// through the interface record's editor opcodes, as a DAW reaches it.
#include <cstdint>
#include <cstdio>

#include "host/commands.h"
#include "host/library_commands.h"
#include "host/live_audio.h"
#include "host/plugin_host.h"
#include "host/png_file.h"
#include "host/render_options.h"
#include "host/window_loop.h"
#include "host/x11_window.h"
#include "platform/vst/vendor_extensions.h"

namespace flmhost {

namespace {

// The window's size for a plug-in that tells it only once the window is open.
constexpr int kUnknownWidth = 640;
constexpr int kUnknownHeight = 480;
// Beyond this a snapshot is not a window's frame but a broken answer.
constexpr int kMaxSnapshotSide = 1 << 14;

LiveAudio::Source sourceOf(const WindowOptions& options) {
    if (!options.play.empty()) {
        return LiveAudio::Source::File;
    }
    return options.input ? LiveAudio::Source::Input : LiveAudio::Source::None;
}

}  // namespace

int commandWindow(const std::vector<std::string>& args) {
    const WindowOptions options = parseWindowOptions(args, false);
    if (options.settings.viaLibrary) {
        return windowViaLibrary(options);
    }
    // Connected first: without a display there is nothing to load a plug-in for.
    TopLevelWindow window;
    PluginHost plugin(options.settings.plugin);
    if (!plugin.hasEditor()) {
        throw HostError("the plug-in in '" + plugin.modulePath() + "' has no window");
    }
    // Some plug-ins know their window's size only once it is open; they get
    // a window of a usual size first and the right one after.
    int width = kUnknownWidth;
    int height = kUnknownHeight;
    const bool sized = plugin.editorSize(width, height);
    applySettings(plugin, options.settings);

    // The sound file is checked before a window appears.
    LiveAudio audio(plugin, sourceOf(options), options.play);
    window.create(width, height, plugin.effectName());
    plugin.setSampleRate(audio.sampleRate());
    plugin.setBlockSize(audio.blockSize());
    plugin.resume();
    plugin.setResizeHandler([&window](int w, int h) { return window.resize(w, h); });
    if (!plugin.openEditor(reinterpret_cast<void*>(static_cast<std::uintptr_t>(window.id())))) {
        throw HostError("the plug-in could not open its window");
    }
    int openWidth = 0;
    int openHeight = 0;
    if (plugin.editorSize(openWidth, openHeight) &&
        (!sized || openWidth != width || openHeight != height)) {
        window.resize(openWidth, openHeight);
    }
    {
        StopOnSignal signals;
        audio.start();
        runWindowLoop(window, [&plugin] { plugin.idleEditor(); });
        audio.stop();
    }
    plugin.closeEditor();
    plugin.setResizeHandler(nullptr);
    exportPreset(plugin, options.settings);
    return 0;
}

int commandSnapshot(const std::vector<std::string>& args) {
    const WindowOptions options = parseWindowOptions(args, true);
    PluginHost plugin(options.settings.plugin);
    // The offscreen window and its snapshot are this rig's own extension;
    // another plug-in would take a null parent or our vendor call otherwise.
    if (!plugin.isOurs()) {
        throw HostError("snapshot draws only this rig's own window, not the one of '" +
                        plugin.modulePath() + "'");
    }
    if (!plugin.hasEditor()) {
        throw HostError("the plug-in has no window to draw");
    }
    applySettings(plugin, options.settings);
    plugin.setSampleRate(44100.0f);
    plugin.setBlockSize(kDefaultBlock);
    plugin.resume();
    if (!plugin.openEditor(nullptr)) {
        throw HostError("the plug-in could not open its window offscreen");
    }
    if (options.more && plugin.vendorSpecific(kFlmMorePanelId, 1, nullptr) != 1) {
        throw HostError("the plug-in could not show its MORE panel");
    }
    FlmFrameSnapshot frame{};
    if (plugin.vendorSpecific(kFlmSnapshotId, 0, &frame) != 1) {
        throw HostError("the plug-in gave no picture of its window");
    }
    if (frame.pixels == nullptr || frame.width <= 0 || frame.height <= 0 ||
        frame.width > kMaxSnapshotSide || frame.height > kMaxSnapshotSide ||
        frame.stride < 4 * frame.width) {
        throw HostError("the plug-in's picture of its window is malformed");
    }
    writePngFile(options.snapshot, frame.width, frame.height, frame.pixels, frame.stride);
    plugin.closeEditor();
    exportPreset(plugin, options.settings);
    return 0;
}

}  // namespace flmhost
