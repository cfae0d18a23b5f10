// The UI state file (history window), the default zoom and their overrides.
// The test main points HOME at a temporary folder, so the file used here is
// never the user's own.

#include "EditorFixture.h"
#include "ScopedEnv.h"
#include "editor/UiStateFile.h"
#include "editor/Zoom.h"

#include <gtest/gtest.h>

#include <optional>

using namespace zarnell::test;
using cvn::legacy::Zoom;

namespace
{
juce::File stateFile()
{
    return cvn::legacy::uiStateFile();
}

// An empty optional, handed to ScopedEnv wherever a test needs the history or zoom override
// variable absent.
std::optional<std::string> unset;
} // namespace

TEST (UiStateFile, LivesInTheTemporaryApplicationDataFolder)
{
    const juce::File home (juce::SystemStats::getEnvironmentVariable ("HOME", {}));
    // The state file is only touched once HOME is known to be the test's own temporary folder, so
    // a wrong HOME stops here before any delete or write.
    ASSERT_TRUE (home.getFileName().startsWith ("zarnell-test-home-")) << home.getFullPathName();

    const auto file = stateFile();
    EXPECT_EQ (file, home.getChildFile (".config/CVN/Zarnell.ui"));
    // The parent folder is expected to exist once the path has been asked for, before anything is
    // saved.
    EXPECT_TRUE (file.getParentDirectory().isDirectory());
}

TEST (UiStateFile, LoadHistorySecs)
{
    ScopedEnv noOverride ("CVN_HISTORY_SECS", unset);
    struct Row
    {
        std::optional<std::string> content;   // no content: no file
        int secs;
    };
    // Surrounding whitespace is trimmed and leading digits are read, so "12abc" gives 12. Only 10
    // to 1800 is kept: "9" and "1801" fall back to 120, as do empty, non-numeric and negative
    // content and a missing file.
    const Row rows[] = {
        { " 300 \n", 300 }, { "9", 120 },     { "10", 10 }, { "1800", 1800 }, { "1801", 120 },
        { "12abc", 12 },    { "", 120 },      { "abc", 120 }, { "-30", 120 }, { std::nullopt, 120 },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.content.value_or ("<no file>"));
        const auto file = stateFile();
        // Deleting first stops one row's file from leaking into the next row, including the
        // no-file row.
        file.deleteFile();
        if (r.content)
        {
            ASSERT_TRUE (file.replaceWithText (r.content->c_str()));
        }
        EXPECT_EQ (cvn::legacy::loadHistorySecs(), r.secs);
    }
    stateFile().deleteFile();
}

TEST (UiStateFile, EnvironmentOverrideIsNeverWrittenBack)
{
    struct Row
    {
        const char* env;
        const char* content;
        int secs;
    };
    // An override from 10 to 1800 wins over the file. An invalid override ("5", "1801", empty,
    // "abc") leaves the file's value in force. With both invalid, as in "5"/"5", the result is
    // 120.
    const Row rows[] = {
        { "600", "120", 600 }, { "5", "300", 300 },  { "1801", "300", 300 }, { "", "300", 300 },
        { "abc", "300", 300 }, { "10", "300", 10 },  { "5", "5", 120 },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (juce::String (r.env) + " / " + r.content);
        ScopedEnv env ("CVN_HISTORY_SECS", std::string (r.env));
        ASSERT_TRUE (stateFile().replaceWithText (r.content));
        EXPECT_EQ (cvn::legacy::loadHistorySecs(), r.secs);
        // Reading with an override never rewrites the file: it still holds exactly what was
        // written.
        EXPECT_EQ (stateFile().loadFileAsString(), r.content);
    }
    stateFile().deleteFile();
}

TEST (UiStateFile, SaveWritesTheBareNumber)
{
    ScopedEnv noOverride ("CVN_HISTORY_SECS", unset);
    for (const int secs : { 120, 10, 1800 })
    {
        cvn::legacy::saveHistorySecs (secs);
        juce::MemoryBlock bytes;
        ASSERT_TRUE (stateFile().loadFileAsData (bytes));
        EXPECT_EQ (bytes.toString(), juce::String (secs));   // no line break, no byte-order mark
        EXPECT_EQ (cvn::legacy::loadHistorySecs(), secs);
    }
    stateFile().deleteFile();
}

TEST (UiStateFile, AFolderThatCannotBeCreatedFallsBackQuietly)
{
    ScopedEnv noOverride ("CVN_HISTORY_SECS", unset);
    const auto folder = stateFile().getParentDirectory();
    ASSERT_TRUE (folder.deleteRecursively());
    // A plain file at the folder's path blocks the save. The load must then quietly return the 120
    // default.
    ASSERT_TRUE (folder.replaceWithText ("a file where the folder should be"));

    cvn::legacy::saveHistorySecs (300);
    EXPECT_EQ (cvn::legacy::loadHistorySecs(), 120);

    // Removing the blocking file lets later tests create the folder again.
    folder.deleteFile();
}

TEST (Zoom, FitsThePrimaryDisplay)
{
    ScopedEnv noOverride ("CVN_UI_ZOOM", unset);
    struct Row
    {
        std::optional<juce::Rectangle<int>> userArea;
        double zoom;
    };
    // Fitted zooms come out in steps of 0.05 and are kept between 1.0 and 1.5, as these rows show.
    // For 1920 wide, 0.94 * 1920 / 1460 = 1.236 comes out as 1.25.
    const Row rows[] = {
        { juce::Rectangle<int> (0, 25, 1920, 1055), 1.25 },
        { juce::Rectangle<int> (0, 25, 1440, 875), 1.0 },    // 0.95 is raised to the design size
        { juce::Rectangle<int> (0, 0, 3840, 2100), 1.5 },    // never more than 1.5
        { juce::Rectangle<int> (0, 0, 1600, 1000), 1.05 },   // width-bound: 0.94 * 1600 / 1460 = 1.030 -> 1.05
        { std::nullopt, 1.5 },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.userArea ? r.userArea->toString() : juce::String ("no display"));
        EXPECT_DOUBLE_EQ (Zoom::resolve (nullptr, 1460, 760, r.userArea), r.zoom);
    }
}

TEST (Zoom, EnvironmentOverride)
{
    struct Row
    {
        const char* env;
        double zoom;
    };
    // The override is a percentage that is accepted from 40 to 250 and divided by 100. It bypasses
    // the 1.0 floor and the 1.5 cap, so "80" gives 0.8 and "250" gives 2.5. Rejected values ("39",
    // "300", "abc", empty) give the fitted zoom instead.
    const Row rows[] = { { "80", 0.8 }, { "40", 0.4 }, { "250", 2.5 }, { "300", 1.25 }, { "39", 1.25 }, { "abc", 1.25 }, { "", 1.25 } };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.env);
        ScopedEnv env ("CVN_UI_ZOOM", std::string (r.env));
        EXPECT_DOUBLE_EQ (Zoom::resolve (nullptr, 1460, 760, juce::Rectangle<int> (0, 25, 1920, 1055)), r.zoom);
        // With no display the fitted zoom is 1.5, so rejected overrides give 1.5 here.
        EXPECT_DOUBLE_EQ (Zoom::resolve (nullptr, 1460, 760, std::nullopt), juce::String (r.env) == "80" ? 0.8
                                                                            : juce::String (r.env) == "40" ? 0.4
                                                                            : juce::String (r.env) == "250" ? 2.5
                                                                                                            : 1.5);
    }
}

using EditorZoom = EditorSuite;

TEST_F (EditorZoom, TheEditorOpensAtTheResolvedZoom)
{
    struct Row
    {
        const char* env;
        int w, h;
    };
    // Sizes are the 1460 x 760 design size times the zoom: 0.8 gives 1168 x 608 and 1.5 gives 2190
    // x 1140.
    const Row rows[] = { { "80", 1168, 608 }, { "150", 2190, 1140 }, { "100", 1460, 760 } };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.env);
        ScopedEnv env ("CVN_UI_ZOOM", std::string (r.env));
        auto editor = openEditor();
        EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, r.w, r.h));
        // The zoom shows up as the editor's own size, with no scaling transform applied on top.
        EXPECT_TRUE (editor->getTransform().isIdentity());
    }
}

TEST_F (EditorZoom, TheHistoryGraphOpensWithTheSavedWindow)
{
    ScopedEnv noOverride ("CVN_HISTORY_SECS", unset);
    cvn::legacy::saveHistorySecs (300);
    EXPECT_EQ (openEditor()->getHistoryGraph().getWindowSecs(), 300);

    // This second ScopedEnv takes over from noOverride for the rest of the test. The graph and the
    // editor both report 600, yet the file keeps the saved "300".
    ScopedEnv override ("CVN_HISTORY_SECS", std::string ("600"));
    auto editor = openEditor();
    EXPECT_EQ (editor->getHistoryGraph().getWindowSecs(), 600);
    EXPECT_EQ (editor->loadHistorySecs(), 600);
    EXPECT_EQ (stateFile().loadFileAsString(), "300");
    stateFile().deleteFile();
}
