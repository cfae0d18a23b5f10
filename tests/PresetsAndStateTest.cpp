/*
 * Tests the processor's factory presets and how it saves and loads its state. Settings is a
 * snapshot of the six user settings. loadInto builds a fresh processor, seeds it with a known
 * snapshot, passes raw bytes to setStateInformation and snapshots it again, so a test can tell
 * whether a blob was applied or ignored. The state tests check the saved tree's exact layout,
 * which well-formed trees are applied and how, and that damaged, truncated, foreign or random
 * blobs leave every setting as it was. They also check that cvn::isWellFormedValueTreeBlob agrees
 * with what loading does.
 */
#include "plugin/PluginProcessor.h"
#include "plugin/SavedState.h"
#include "plugin/StateBlobCheck.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>

namespace
{
struct Settings
{
    // Compared with exact float equality, so a round trip that alters any value at all makes the
    // test fail.
    float referenceLevel, targetLUFS, vuSpeedMs;
    // Snapshots hold whatever integers the processor reports; the load tests expect these to be 0
    // or 1 after loading.
    int meterFace, vuSpeed;
    bool lufsAutoReset;

    static Settings of (const ZarnellProcessor& p)
    {
        return { p.referenceLevel.load(), p.targetLUFS.load(), p.vuSpeedMs.load(),
                 p.meterFace.load(), p.vuSpeed.load(), p.lufsAutoReset.load() };
    }

    void applyTo (ZarnellProcessor& p) const
    {
        p.referenceLevel = referenceLevel;
        p.targetLUFS = targetLUFS;
        p.vuSpeedMs = vuSpeedMs;
        p.meterFace = meterFace;
        p.vuSpeed = vuSpeed;
        p.lufsAutoReset = lufsAutoReset;
    }

    bool operator== (const Settings& o) const
    {
        return referenceLevel == o.referenceLevel && targetLUFS == o.targetLUFS && vuSpeedMs == o.vuSpeedMs
               && meterFace == o.meterFace && vuSpeed == o.vuSpeed && lufsAutoReset == o.lufsAutoReset;
    }
};

// Lets gtest print both snapshots when an EXPECT_EQ on Settings fails.
std::ostream& operator<< (std::ostream& os, const Settings& s)
{
    return os << "{ref " << s.referenceLevel << ", target " << s.targetLUFS << ", speedMs " << s.vuSpeedMs << ", face "
              << s.meterFace << ", speed " << s.vuSpeed << ", autoReset " << s.lufsAutoReset << "}";
}

// Not the defaults, so that a load that wrongly falls back to defaults shows.
const Settings kUserSettings { -14.5f, -16.0f, 320.0f, 0, 1, false };
// The values a newly constructed processor holds: loading the state of an untouched processor must
// give exactly these, and properties missing from a loaded tree fall back to them.
const Settings kDefaults { -10.0f, -23.0f, 150.0f, 1, 0, true };

// Serialises a tree the same way a saved state is written, so tests can build blobs from hand-made
// trees; flush makes the block's size match the bytes written.
juce::MemoryBlock blobOf (const juce::ValueTree& tree)
{
    juce::MemoryBlock mb;
    juce::MemoryOutputStream out (mb, false);
    tree.writeToStream (out);
    out.flush();
    return mb;
}

// A new processor for every call keeps cases independent: nothing left over from an earlier load
// can hide a skipped one.
Settings loadInto (const Settings& start, const void* data, size_t size)
{
    ZarnellProcessor p;
    start.applyTo (p);
    p.setStateInformation (data, (int) size);
    return Settings::of (p);
}

Settings loadInto (const Settings& start, const juce::MemoryBlock& mb) { return loadInto (start, mb.getData(), mb.getSize()); }
} // namespace

// The table lists all 32 presets in program order with the reference level and target each one
// sets.
TEST (FactoryPresets, TheWholeTable)
{
    struct Row
    {
        const char* name;
        float ref, target;
    };
    const Row rows[] = {
        { "Default", -10, -23 }, { "Streaming -14 LUFS", -8, -14 }, { "Streaming -16 LUFS", -8, -16 },
        { "Apple Music -16", -8, -16 }, { "Spotify -14", -8, -14 }, { "YouTube -14", -8, -14 },
        { "Tidal HiFi -14", -8, -14 }, { "Broadcast EBU -23", -18, -23 }, { "Broadcast ATSC -24", -20, -24 },
        { "Film Mix -27", -18, -27 }, { "CD Mastering -9", -9, -9 }, { "CD Max -8", -8, -8 },
        { "Vinyl Pre-Master", -12, -14 }, { "Podcast -16", -8, -16 }, { "Podcast -19", -14, -19 },
        { "Club -6", -6, -6 }, { "Hip-Hop Loud -10", -8, -10 }, { "Trap Smash -8", -6, -8 },
        { "Radio Ready -9", -8, -9 }, { "Studio Monitor -14", -14, -14 }, { "Reference -18", -18, -18 },
        { "Reference -20", -20, -20 }, { "Audiophile -20", -20, -20 }, { "VU Standard -8", -8, -14 },
        { "VU +4 dBu", -12, -14 }, { "VU -10 dBV", -4, -12 }, { "Live Mix -18", -18, -18 },
        { "Game Audio -12", -12, -12 }, { "Dialogue -24", -20, -24 }, { "Post Production -24", -18, -24 },
        { "Classical -23", -18, -23 }, { "Corvane Standard", -10, -14 },
    };

    ZarnellProcessor p;
    ASSERT_EQ (p.getNumPrograms(), 32);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    // User values that differ from every preset, so a preset that wrongly touched display settings
    // would show in the checks below.
    kUserSettings.applyTo (p);

    for (int i = 0; i < 32; ++i)
    {
        // The name is read before the program is selected, so names must not depend on the current
        // program.
        EXPECT_EQ (p.getProgramName (i), rows[i].name) << i;
        p.setCurrentProgram (i);
        EXPECT_EQ (p.getCurrentProgram(), i);
        EXPECT_EQ (p.referenceLevel.load(), rows[i].ref) << rows[i].name;
        EXPECT_EQ (p.targetLUFS.load(), rows[i].target) << rows[i].name;
        // Presets carry calibration only.
        EXPECT_EQ (p.vuSpeedMs.load(), kUserSettings.vuSpeedMs);
        EXPECT_EQ (p.meterFace.load(), kUserSettings.meterFace);
        EXPECT_EQ (p.vuSpeed.load(), kUserSettings.vuSpeed);
        EXPECT_EQ (p.lufsAutoReset.load(), kUserSettings.lufsAutoReset);
    }
}

TEST (FactoryPresets, IndicesOutsideTheTableAreIgnored)
{
    ZarnellProcessor p;
    // Program 31 is the last valid one; its values (-10, -14) are what every ignored index must
    // leave in place.
    p.setCurrentProgram (31);
    EXPECT_EQ (p.referenceLevel.load(), -10.0f);
    EXPECT_EQ (p.targetLUFS.load(), -14.0f);
    // Out-of-range indices, including the lowest int, leave the current program and its values as
    // they are and have an empty name.
    for (const int bad : { 32, -1, 1000, std::numeric_limits<int>::min() })
    {
        p.setCurrentProgram (bad);
        EXPECT_EQ (p.getCurrentProgram(), 31) << bad;
        EXPECT_EQ (p.targetLUFS.load(), -14.0f) << bad;
        EXPECT_TRUE (p.getProgramName (bad).isEmpty()) << bad;
    }
}

TEST (SavedState, RoundTripOfAllSixSettings)
{
    ZarnellProcessor a;
    kUserSettings.applyTo (a);
    // The preset is overridden afterwards, so the saved reference must be -14.5, the current
    // value, not the preset's -8.
    a.setCurrentProgram (5);
    a.referenceLevel = -14.5f;
    // The block starts with 29 bytes of junk; the tree read from its start below only parses if
    // getStateInformation replaces the contents rather than appending.
    juce::MemoryBlock mb ("garbage that must be replaced", 29);
    a.getStateInformation (mb);

    const auto tree = juce::ValueTree::readFromData (mb.getData(), mb.getSize());
    EXPECT_EQ (tree.getType().toString(), "Zarnell");
    // Exactly six properties, in a fixed order, with no children: the saved layout is part of the
    // format.
    ASSERT_EQ (tree.getNumProperties(), 6);
    const char* order[] = { "referenceLevel", "targetLUFS", "vuSpeedMs", "meterFace", "vuSpeed", "lufsAutoReset" };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (tree.getPropertyName (i).toString(), order[i]);
    EXPECT_TRUE (tree.getProperty ("referenceLevel").isDouble());
    EXPECT_TRUE (tree.getProperty ("meterFace").isInt());
    EXPECT_TRUE (tree.getProperty ("lufsAutoReset").isBool());
    EXPECT_EQ (tree.getNumChildren(), 0);

    ZarnellProcessor b;
    // b starts on another program; after loading it must keep program 9 while taking a's six
    // settings.
    b.setCurrentProgram (9);
    b.setStateInformation (mb.getData(), (int) mb.getSize());
    EXPECT_EQ (Settings::of (b), Settings::of (a));
    EXPECT_EQ (b.getCurrentProgram(), 9); // the program index is not part of the state
}

TEST (SavedState, TreesThatHoldOurPropertiesAreApplied)
{
    struct Case
    {
        const char* what;
        std::function<juce::ValueTree()> tree;
        Settings expected;
    };
    // Builds a tree of the given type name with the given properties, so each case states its tree
    // in one line.
    auto tree = [] (const char* type, std::initializer_list<std::pair<const char*, juce::var>> props) {
        juce::ValueTree t (type);
        for (auto& [k, v] : props)
            t.setProperty (k, v, nullptr);
        return t;
    };
    // Every case loads over kUserSettings. A property the tree lacks takes its default rather than
    // keeping the user's value: the first case expects target -23, not -16. Integers are clamped
    // to 0 or 1 (7 gives 1, -3 gives 0), the type name is not checked, a string is parsed as a
    // number, and values are not limited to a range.
    const Case cases[] = {
        { "only referenceLevel: the rest take defaults", [&] { return tree ("Zarnell", { { "referenceLevel", -18.0 } }); },
          { -18.0f, -23.0f, 150.0f, 1, 0, true } },
        { "meterFace 7 reads as 1", [&] { return tree ("Zarnell", { { "meterFace", 7 }, { "vuSpeed", 7 } }); },
          { -10.0f, -23.0f, 150.0f, 1, 1, true } },
        { "meterFace -3 reads as 0", [&] { return tree ("Zarnell", { { "meterFace", -3 }, { "vuSpeed", -3 } }); },
          { -10.0f, -23.0f, 150.0f, 0, 0, true } },
        { "another type name", [&] { return tree ("OldName", { { "targetLUFS", -14.0 }, { "lufsAutoReset", false } }); },
          { -10.0f, -14.0f, 150.0f, 1, 0, false } },
        { "targetLUFS as a string", [&] { return tree ("Zarnell", { { "targetLUFS", "-12.5" } }); },
          { -10.0f, -12.5f, 150.0f, 1, 0, true } },
        { "no range limits", [&] { return tree ("Zarnell", { { "vuSpeedMs", 20.0 }, { "referenceLevel", -40.0 } }); },
          { -40.0f, -23.0f, 20.0f, 1, 0, true } },
        { "unknown properties and children are ignored",
          [&] {
              auto t = tree ("Zarnell", { { "colour", "red" }, { "vuSpeed", 1 }, { "blob", juce::var (juce::MemoryBlock ("ab", 2)) } });
              t.appendChild (juce::ValueTree ("Child"), nullptr);
              return t;
          },
          { -10.0f, -23.0f, 150.0f, 1, 1, true } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (loadInto (kUserSettings, blobOf (c.tree())), c.expected) << c.what;
}

TEST (SavedState, DamagedOrForeignBlobsChangeNothing)
{
    // A valid state of our own, to cut and corrupt.
    ZarnellProcessor source;
    juce::MemoryBlock valid;
    // The state of an untouched processor, so loading it whole must give kDefaults.
    source.getStateInformation (valid);
    const auto* v = static_cast<const uint8_t*> (valid.getData());

    // Packs small integers into a block one byte each, so malformed layouts can be written out
    // byte by byte.
    auto bytes = [] (std::initializer_list<int> list) {
        juce::MemoryBlock mb;
        for (int b : list)
            mb.append (&b, 1); // little-endian host: the low byte
        return mb;
    };

    struct Case
    {
        const char* what;
        juce::MemoryBlock blob;
    };
    // Every case except the foreign tree fails the well-formedness check. The foreign tree parses
    // but holds none of the six properties, and a tree that was applied would reset all six to
    // defaults; so it must be skipped as a whole.
    const Case cases[] = {
        { "empty", {} },
        { "huge property count", bytes ({ 'Z', 0, 4, 0xff, 0xff, 0xff, 0x7f, 'a', 0 }) },
        { "huge child count", bytes ({ 'Z', 0, 0, 4, 0xff, 0xff, 0xff, 0x7f }) },
        { "negative property count", bytes ({ 'Z', 0, 0x81, 1, 0 }) },
        { "oversized compressed int", bytes ({ 'Z', 0, 5, 1, 1, 1, 1, 1, 0 }) },
        { "string value longer than the data", bytes ({ 'Z', 0, 1, 1, 'r', 'e', 'f', 'e', 'r', 'e', 'n', 'c', 'e', 'L', 'e', 'v', 'e', 'l', 0, 1, 100, 5, '-', '1', 0 }) },
        { "empty property name", bytes ({ 'Z', 0, 1, 1, 0, 1, 2, 0 }) },
        { "no type name", bytes ({ 0, 0, 0 }) },
        { "unterminated type name", bytes ({ 'Z', 'a', 'r' }) },
        { "foreign tree", blobOf (juce::ValueTree ("Other").setProperty ("gain", 0.5, nullptr).setProperty ("mode", 2, nullptr)) },
        { "text", juce::MemoryBlock ("<?xml version=\"1.0\"?><Zarnell referenceLevel=\"-18\"/>", 51) },
    };

    for (const auto& c : cases)
    {
        const bool foreignButWellFormed = juce::String (c.what) == "foreign tree";
        EXPECT_EQ (cvn::isWellFormedValueTreeBlob (c.blob.getData(), c.blob.getSize()), foreignButWellFormed) << c.what;
        EXPECT_EQ (loadInto (kUserSettings, c.blob), kUserSettings) << c.what;
    }

    // A valid state cut short at every point: nothing but the whole state applies.
    for (size_t cut = 0; cut < valid.getSize(); ++cut)
        EXPECT_EQ (loadInto (kUserSettings, v, cut), kUserSettings) << "cut at " << cut;
    EXPECT_EQ (loadInto (kUserSettings, valid), kDefaults);

    // A state followed by trailing bytes still loads (JUCE's reader ignores them).
    juce::MemoryBlock padded (valid);
    // Four zero bytes after a complete state are ignored by the reader, so the state still loads
    // as kDefaults.
    padded.append ("\0\0\0\0", 4);
    EXPECT_EQ (loadInto (kUserSettings, padded), kDefaults);
}

TEST (SavedState, RandomBlobsNeverHangCrashOrChangeSettings)
{
    // A fixed seed makes every run test the same blobs.
    std::mt19937 rng (20261212);
    std::uniform_int_distribution<int> size (0, 4096), byte (0, 255);
    ZarnellProcessor p;
    kUserSettings.applyTo (p);

    double slowestMs = 0.0;
    int wellFormed = 0;
    for (int i = 0; i < 4000; ++i)
    {
        // Sizes run from 0 to 4096 bytes.
        std::vector<uint8_t> blob ((size_t) size (rng));
        // Bias a quarter of them towards plausible trees: a short type name first.
        for (auto& b : blob)
            b = (uint8_t) byte (rng);
        // One blob in four, if longer than three bytes, starts with a one-letter type name and its
        // terminator, so parsing gets past the type name more often.
        if (i % 4 == 0 && blob.size() > 3)
        {
            blob[0] = 'Z';
            blob[1] = 0;
        }
        // Counted only for the report below; nothing is asserted on it.
        wellFormed += cvn::isWellFormedValueTreeBlob (blob.data(), blob.size()) ? 1 : 0;

        const auto t0 = std::chrono::steady_clock::now();
        p.setStateInformation (blob.data(), (int) blob.size());
        // The slowest load is reported, not asserted, so a slow machine does not fail the test.
        slowestMs = std::max (slowestMs, std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - t0).count());
        // ASSERT stops at the first blob that changes a setting and reports its index and size.
        ASSERT_EQ (Settings::of (p), kUserSettings) << "blob " << i << " of " << blob.size() << " bytes";
    }
    std::cout << "[ info ] slowest blob " << slowestMs << " ms; well-formed trees among them: " << wellFormed << "\n";
}
