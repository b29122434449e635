// Controls and parameters in step both ways, the tuner button, and the MORE
// panel's import and export through a scripted file dialog.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/amp_engine.h"
#include "platform/gui/file_selector.h"
#include "platform/vst/vendor_extensions.h"
#include "plugin/preset_document.h"
#include "tests/editor_test_support.h"

namespace editor_test {
namespace {

using VSTGUI::DialogOutcome;

constexpr int kCompAToggleRow = 4;
constexpr int kCompALampRow = 5;
constexpr int kCabinetRow = 64;

// What the scripted dialog answers next, and what it was asked.
struct ScriptedDialog {
    bool answer = false;
    std::string path;
    std::vector<std::vector<std::string>> requests;
};
ScriptedDialog& dialog() {
    static ScriptedDialog d;
    return d;
}
DialogOutcome scriptedRunner(const std::vector<std::string>& argv, std::size_t) {
    dialog().requests.push_back(argv);
    DialogOutcome out;
    out.started = true;
    out.exitStatus = dialog().answer ? 0 : 1;
    out.output = dialog().answer ? dialog().path + "\n" : "";
    return out;
}

bool fileExists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    const std::string command = "ls -A '" + folder + "'";
    if (FILE* p = popen(command.c_str(), "r")) {
        char line[4096];
        while (std::fgets(line, sizeof line, p) != nullptr) {
            std::string name(line);
            if (!name.empty() && name.back() == '\n') {
                name.pop_back();
            }
            names.push_back(name);
        }
        pclose(p);
    }
    return names;
}

class EditorSyncTest : public EditorTest {
  protected:
    void SetUp() override {
        EditorTest::SetUp();
        dialog() = ScriptedDialog();
        VSTGUI::CFileSelector::setDialogRunner(scriptedRunner);
        char pattern[] = "/tmp/flm-editor-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        openWindow();
        frame()->idle();
        hostCalls().clear();
    }
    void TearDown() override {
        VSTGUI::CFileSelector::setDialogRunner(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        EditorTest::TearDown();
    }

    // Opens the panel with the MORE button and presses one of its buttons.
    void pressPanelButton(int panelRow) {
        clickRow(flm::kRowMoreButton);
        ASSERT_TRUE(editor->morePanelOpen);
        const flm::LayoutRect& r = flm::kMorePanelLayout[panelRow].rect;
        click(flm::kMorePanelLeft + (r.left + r.right) / 2,
              flm::kMorePanelTop + (r.top + r.bottom) / 2);
    }
    void expectPanelClosed() {
        EXPECT_FALSE(editor->morePanelOpen);
        ASSERT_EQ(frame()->getNbViews(), 1);
        EXPECT_EQ(frame()->getView(0), editor->getMainView());
    }
    void exportTo(const std::string& chosen) {
        dialog().answer = true;
        dialog().path = chosen;
        pressPanelButton(1);
    }

    std::vector<float> controlValues() const {
        std::vector<float> v;
        for (int r = 0; r < flm::kMainControlCount; ++r) {
            v.push_back(row(r)->getValue());
        }
        return v;
    }

    std::string folder;
};

TEST_F(EditorSyncTest, LampClickMovesItsToggleAndTheParameterWithOneAutomation) {
    effect->setParameter(flm::AmpEngine::kCompA, 0.0f);
    hostCalls().clear();
    clickRow(kCompALampRow);
    EXPECT_EQ(effect->getParameter(4), 1.0f);
    EXPECT_EQ(row(kCompALampRow)->getValue(), 1.0f);
    EXPECT_EQ(row(kCompAToggleRow)->getValue(), 1.0f);
    ASSERT_EQ(hostCalls().size(), 3u);
    EXPECT_EQ(hostCalls()[0].opcode, hostBeginEdit);
    EXPECT_EQ(hostCalls()[0].index, 4);
    EXPECT_EQ(hostCalls()[1].opcode, hostAutomate);
    EXPECT_EQ(hostCalls()[1].index, 4);
    EXPECT_EQ(hostCalls()[1].opt, 1.0f);
    EXPECT_EQ(hostCalls()[2].opcode, hostEndEdit);
    EXPECT_EQ(hostCalls()[2].index, 4);
    // The notifying control and the frame are marked for the next redraw.
    EXPECT_TRUE(row(kCompALampRow)->isDirty());
}

TEST_F(EditorSyncTest, ToggleDragMovesItsLamp) {
    effect->setParameter(flm::AmpEngine::kCompB, 1.0f);
    frame()->idle();
    const flm::LayoutRect& r = flm::kMainLayout[19].rect;  // channel B compressor toggle
    press(r.left + 5, r.top + 2);
    drag(r.left + 5, r.bottom + 30);
    EXPECT_EQ(effect->getParameter(15), 0.0f);
    EXPECT_EQ(row(20)->getValue(), 0.0f) << "the lamp follows while dragging";
    drag(r.left + 5, r.top);
    release(r.left + 5, r.top);
    EXPECT_EQ(effect->getParameter(15), 1.0f);
    EXPECT_EQ(row(20)->getValue(), 1.0f);
    EXPECT_EQ(callsOf(hostAutomate).size(), 2u);
}

TEST_F(EditorSyncTest, HostAutomationMovesTheControlWhileOpen) {
    AEffect* record = effect->getAeffect();
    record->setParameter(record, 51, 0.5f);
    EXPECT_EQ(row(kCabinetRow)->getValue(), 0.5f);
    record->setParameter(record, 27, 0.9f);
    EXPECT_EQ(row(35)->getValue(), 0.9f);
    EXPECT_EQ(row(36)->getValue(), 0.9f);
    EXPECT_TRUE(callsOf(hostAutomate).empty()) << "a host change is not sent back";
}

TEST_F(EditorSyncTest, ChangesFromAnotherThreadMoveTheControlAtTheNextIdle) {
    std::thread automation([this] { effect->setParameter(flm::AmpEngine::kCabinet, 0.5f); });
    automation.join();
    // Only the window thread touches the views, so the switch waits for it.
    EXPECT_NE(row(kCabinetRow)->getValue(), 0.5f);
    editor->idle();
    EXPECT_EQ(row(kCabinetRow)->getValue(), 0.5f);
}

TEST_F(EditorSyncTest, AutomationFromAnotherThreadWhileTheWindowOpensAndClosesIsSafe) {
    std::atomic<bool> stop{false};
    std::thread automation([&] {
        for (int k = 0; !stop.load(); ++k) {
            effect->setParameter(k % 53, static_cast<float>(k % 7) / 6.0f);
        }
    });
    for (int round = 0; round < 50; ++round) {
        editor->close();
        openWindow();
        editor->idle();
    }
    stop.store(true);
    automation.join();
    editor->idle();
    for (int r = 0; r < flm::kMainControlCount; ++r) {
        const int tag = flm::kMainLayout[r].tag;
        if (tag >= 0 && tag < 53) {
            EXPECT_EQ(row(r)->getValue(), effect->getParameter(tag)) << "row " << r;
        }
    }
}

TEST_F(EditorSyncTest, ParameterChangesMoveTheControlsUnderTheMorePanel) {
    clickRow(flm::kRowMoreButton);
    ASSERT_TRUE(editor->morePanelOpen);
    effect->setParameter(flm::AmpEngine::kCLevel,
                         0.125f);  // the chorus level knob, under the panel
    EXPECT_EQ(row(37)->getValue(), 0.125f);
}

TEST_F(EditorSyncTest, WithTheWindowClosedNothingMovesAndTheValueShowsAtOpen) {
    const int before = VSTGUI::CReferenceCounter::getLiveObjectCount();
    editor->close();
    EXPECT_LT(VSTGUI::CReferenceCounter::getLiveObjectCount(), before);
    effect->setParameter(flm::AmpEngine::kCabinet, 0.25f);  // must not reach the released switch
    EXPECT_EQ(editor->mainControl(kCabinetRow), nullptr);
    openWindow();
    EXPECT_EQ(row(kCabinetRow)->getValue(), 0.25f);
}

TEST_F(EditorSyncTest, IndicesOutsideTheParametersTouchNoControl) {
    row(flm::kRowFlatLed)->setValue(1.0f);
    const std::vector<float> before = controlValues();
    for (int bad : {53, 54, -1, 55, 74}) {
        effect->setParameter(bad, 0.37f);
        editor->setParameter(bad, 0.37f);
    }
    EXPECT_EQ(controlValues(), before);
}

TEST_F(EditorSyncTest, TunerButtonOffShowsOffAndDarkensBothLedsAtOnce) {
    auto* label = static_cast<VSTGUI::CTextLabel*>(row(flm::kRowTunerLabel));
    clickRow(flm::kRowTunerButton);
    ASSERT_TRUE(effect->tunerOn);
    EXPECT_STREQ(label->getText(), "OFF") << "stays until the next refresh";
    // As if the display had shown an in-tune note.
    label->setText("A");
    row(flm::kRowFlatLed)->setValue(1.0f);
    row(flm::kRowSharpLed)->setValue(1.0f);
    frame()->idle();
    clickRow(flm::kRowTunerButton);
    EXPECT_FALSE(effect->tunerOn);
    EXPECT_STREQ(label->getText(), "OFF");
    EXPECT_EQ(row(flm::kRowFlatLed)->getValue(), 0.0f);
    EXPECT_EQ(row(flm::kRowSharpLed)->getValue(), 0.0f);
    EXPECT_TRUE(row(flm::kRowTunerButton)->isDirty());
}

TEST_F(EditorSyncTest, ExportGivesTheChosenFileTheXmlExtension) {
    struct Case {
        const char* chosen;
        const char* saved;
    };
    for (const Case& c :
         {Case{"bass.txt", "bass.xml"}, Case{"bass.xml", "bass.xml"}, Case{"a.b.c", "a.b.xml"},
          Case{"nodot", "nodot.xml"}, Case{"rig.old", "rig.xml"}, Case{".old", ".old.xml"}}) {
        exportTo(folder + "/" + c.chosen);
        expectPanelClosed();
        const std::vector<std::string> files = filesIn(folder);
        ASSERT_EQ(files.size(), 1u) << c.chosen;
        EXPECT_EQ(files[0], c.saved) << c.chosen;
        std::string contents;
        ASSERT_TRUE(flm::readPresetFile((folder + "/" + c.saved).c_str(), contents));
        EXPECT_EQ(contents.rfind("<?xml version=\"1.0\" ?>\n<FLMProPreset mode=", 0), 0u);
        std::remove((folder + "/" + c.saved).c_str());
    }
    ASSERT_EQ(dialog().requests.size(), 6u);
    bool asksToSave = false;
    for (const std::string& arg : dialog().requests[0]) {
        asksToSave = asksToSave || arg == "--save";
        if (arg.rfind("--title=", 0) == 0) {
            EXPECT_EQ(arg, "--title=Export Preset");
        }
    }
    EXPECT_TRUE(asksToSave);
}

TEST_F(EditorSyncTest, ExportWritesTheCurrentValues) {
    effect->setParameter(flm::AmpEngine::kGainA, 0.25f);
    effect->setParameter(flm::AmpEngine::kVolume, 0.75f);
    exportTo(folder + "/mine");
    std::string contents;
    ASSERT_TRUE(flm::readPresetFile((folder + "/mine.xml").c_str(), contents));
    EXPECT_NE(contents.find(" gainA=\"0.25\""), std::string::npos);
    EXPECT_NE(contents.find(" master_volume=\"0.75\""), std::string::npos);
}

// Folders nested under the test folder until the path reaches length.
std::string nestedPathOfLength(const std::string& base, std::size_t length) {
    std::string path = base;
    while (length - path.size() > 201) {
        path += "/" + std::string(199, 'd');
        mkdir(path.c_str(), 0700);
    }
    return path + "/" + std::string(length - path.size() - 1, 'f');
}

TEST_F(EditorSyncTest, ExportPathsThatWouldNotFitTheBufferWriteNothing) {
    // 1020 characters without a dot: with ".xml" it needs 1025 characters.
    const std::string noDot = nestedPathOfLength(folder, 1020);
    ASSERT_EQ(noDot.size(), 1020u);
    exportTo(noDot);
    expectPanelClosed();
    const std::string leaf = noDot.substr(0, noDot.rfind('/'));
    EXPECT_TRUE(filesIn(leaf).empty());

    // 1022 characters ending in ".c": the short extension grows to ".xml".
    std::string shortExtension = noDot + ".c";
    ASSERT_EQ(shortExtension.size(), 1022u);
    exportTo(shortExtension);
    expectPanelClosed();
    EXPECT_TRUE(filesIn(leaf).empty());

    // 1020 characters ending in ".txt" fit once the extension is replaced.
    const std::string fits = noDot.substr(0, noDot.size() - 4) + ".txt";
    exportTo(fits);
    EXPECT_TRUE(fileExists(fits.substr(0, fits.size() - 4) + ".xml"));
}

TEST_F(EditorSyncTest, CancelledExportWritesNothingAndClosesThePanel) {
    dialog().answer = false;
    pressPanelButton(1);
    expectPanelClosed();
    EXPECT_EQ(dialog().requests.size(), 1u);
    EXPECT_TRUE(filesIn(folder).empty());
}

TEST_F(EditorSyncTest, ImportExportAndCloseAllLeaveThePanelClosed) {
    for (bool answer : {false, true}) {
        for (int button : {0, 1, 2}) {
            dialog().answer = answer;
            dialog().path = folder + "/missing.xml";
            pressPanelButton(button);
            expectPanelClosed();
        }
    }
    // Close opens no dialog; import and export one each time.
    EXPECT_EQ(dialog().requests.size(), 4u);
}

TEST_F(EditorSyncTest, ImportedPresetMovesTheControlsWithoutTellingTheHost) {
    float values[flm::kParameterCount];
    for (int i = 0; i < flm::kParameterCount; ++i) {
        values[i] = effect->getParameter(i);
    }
    values[3] = 0.0f;
    values[26] = 0.125f;
    values[51] = 0.75f;
    values[4] = 1.0f - values[4];
    const std::string path = folder + "/rig.xml";
    std::ofstream(path) << flm::presetDocumentText(values);
    dialog().answer = true;
    dialog().path = path;
    hostCalls().clear();
    pressPanelButton(0);
    expectPanelClosed();
    EXPECT_EQ(row(3)->getValue(), 0.0f);
    EXPECT_EQ(row(34)->getValue(), 0.125f);
    EXPECT_EQ(row(kCabinetRow)->getValue(), 0.75f);
    EXPECT_EQ(row(kCompAToggleRow)->getValue(), values[4]);
    EXPECT_EQ(row(kCompALampRow)->getValue(), values[4]);
    EXPECT_TRUE(callsOf(hostAutomate).empty());
    bool titled = false;
    for (const std::string& arg : dialog().requests.at(0)) {
        titled = titled || arg == "--title=Import Preset";
        EXPECT_NE(arg, "--save");
    }
    EXPECT_TRUE(titled);
}

TEST_F(EditorSyncTest, VendorCallsShowAndHideThePanelAndSnapshotTheWindow) {
    AEffect* record = effect->getAeffect();
    EXPECT_EQ(record->dispatcher(record, effVendorSpecific, kFlmMorePanelId, 1, nullptr, 0), 1);
    EXPECT_TRUE(editor->morePanelOpen);
    EXPECT_EQ(frame()->getNbViews(), 2);
    EXPECT_EQ(record->dispatcher(record, effVendorSpecific, kFlmMorePanelId, 0, nullptr, 0), 1);
    expectPanelClosed();
    FlmFrameSnapshot shot{};
    EXPECT_EQ(record->dispatcher(record, effVendorSpecific, kFlmSnapshotId, 0, &shot, 0), 1);
    EXPECT_EQ(shot.width, 701);
    EXPECT_EQ(shot.height, 336);
    EXPECT_EQ(shot.stride, 701 * 4);
    ASSERT_NE(shot.pixels, nullptr);
    EXPECT_EQ(shot.pixels[0] >> 24, 0xFFu);
    EXPECT_EQ(record->dispatcher(record, effVendorSpecific, fourCharId("what"), 0, &shot, 0), 0);
    editor->close();
    EXPECT_EQ(record->dispatcher(record, effVendorSpecific, kFlmSnapshotId, 0, &shot, 0), 0);
    EXPECT_EQ(record->dispatcher(record, effVendorSpecific, kFlmMorePanelId, 1, nullptr, 0), 0);
}

}  // namespace
}  // namespace editor_test
