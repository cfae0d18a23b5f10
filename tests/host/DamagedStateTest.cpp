// Damaged or foreign state recalled by a host must leave the user's settings
// as they were, and must not hang or crash the host. Every blob below reaches
// the processor's setStateInformation byte for byte through the host's real
// framing (see StateFraming.h).

#include "HostFixture.h"

#include <cstring>
#include <iostream>
#include <vector>

namespace zarnell::hosttest
{
namespace
{
// Settings in force before each damaged load: none is a default, so a load
// that falls back to defaults shows up as a change.
const Settings kBaseline { -14.0, -16.0, 300.0, 0, 1, false };

// Values carried inside the damaged blobs: none equals the baseline or a
// default, so a reader that half-applies a damaged blob shows up too.
const Settings kDamagedValues { -3.0, -9.0, 500.0, 1, 0, true };

void writeSixProperties (BlobWriter& w, const Settings& s)
{
    w.name ("referenceLevel").doubleValue (s.referenceLevel);
    w.name ("targetLUFS").doubleValue (s.targetLUFS);
    w.name ("vuSpeedMs").doubleValue (s.vuSpeedMs);
    w.name ("meterFace").intValue (s.meterFace);
    w.name ("vuSpeed").intValue (s.vuSpeed);
    w.name ("lufsAutoReset").boolValue (s.lufsAutoReset);
}

/** A tree whose children nest `depth` levels deep: a recursive reader without
    a bound runs out of stack on it. */
juce::MemoryBlock deeplyNestedChildren (int depth)
{
    BlobWriter w;
    w.name ("Zarnell").compressedInt (6);
    writeSixProperties (w, kDamagedValues);
    for (int i = 0; i < depth; ++i)
        w.name ("c").compressedInt (0).compressedInt (1);
    w.name ("c").compressedInt (0).compressedInt (0);
    return w.block();
}

/** A property whose value is an array nested `depth` levels deep, each level
    with a byte count that matches what it holds. */
juce::MemoryBlock deeplyNestedArray (int depth)
{
    auto compressedSize = [] (int64_t v) { int n = 1; for (; v > 0; v >>= 8) ++n; return n; };

    // Sizes from the innermost value (an int var: count, marker, 4 bytes) outwards.
    std::vector<int64_t> payloadSizes;
    int64_t inner = 1 + 1 + 4;
    for (int i = 0; i < depth; ++i)
    {
        const int64_t payload = 1 + 2 + inner; // marker, element count 1, element
        payloadSizes.push_back (payload);
        inner = compressedSize (payload) + payload;
    }

    BlobWriter w;
    w.name ("Zarnell").compressedInt (1).name ("referenceLevel");
    for (auto it = payloadSizes.rbegin(); it != payloadSizes.rend(); ++it)
        w.compressedInt (*it).bytes ({ 7 }).compressedInt (1);
    w.intValue (-3);
    w.compressedInt (0);
    return w.block();
}

struct DamagedBlob
{
    const char* what;
    juce::MemoryBlock bytes;
};

std::vector<DamagedBlob> damagedBlobs()
{
    std::vector<DamagedBlob> blobs;
    auto add = [&] (const char* what, const BlobWriter& w) { blobs.push_back ({ what, w.block() }); };

    add ("empty blob", BlobWriter());
    add ("text, not a tree", BlobWriter().bytes ("not a value tree at all", 23));

    {
        BlobWriter w;
        w.name ("Zarnell").bytes ({ 0x04, 0xff, 0xff, 0xff, 0x7f }); // 2^31 - 1 properties
        writeSixProperties (w, kDamagedValues);
        add ("huge property count", w.compressedInt (0));
    }
    {
        BlobWriter w;
        w.name ("Zarnell").bytes ({ 0x84, 0x06, 0x00, 0x00, 0x00 }); // -6 properties
        writeSixProperties (w, kDamagedValues);
        add ("negative property count", w.compressedInt (0));
    }
    {
        BlobWriter w;
        w.name ("Zarnell").bytes ({ 0x05, 0x06, 0x00, 0x00, 0x00, 0x00 }); // a 5-byte count
        writeSixProperties (w, kDamagedValues);
        add ("property count wider than 4 bytes", w.compressedInt (0));
    }
    {
        BlobWriter w;
        w.name ("Zarnell").compressedInt (7); // one more than present
        writeSixProperties (w, kDamagedValues);
        add ("property count beyond the properties present", w);
    }
    {
        BlobWriter w;
        w.name ("Zarnell").compressedInt (6);
        writeSixProperties (w, kDamagedValues);
        add ("huge child count", w.bytes ({ 0x04, 0xff, 0xff, 0xff, 0x7f }));
    }
    {
        BlobWriter w;
        w.name ("Zarnell").compressedInt (6);
        writeSixProperties (w, kDamagedValues);
        add ("child count without children", w.compressedInt (3));
    }
    {
        BlobWriter w;
        w.name ("Zarnell").compressedInt (2).name ("referenceLevel").doubleValue (kDamagedValues.referenceLevel);
        w.name ("targetLUFS").compressedInt (200).bytes ({ 5 }).bytes ("-9", 3); // 199 bytes promised, 3 present
        add ("string length beyond the end", w);
    }
    {
        BlobWriter w;
        w.name ("Zarnell").compressedInt (1).name ("referenceLevel");
        w.bytes ({ 0x04, 0xff, 0xff, 0xff, 0x7f, 4 }).bytes (&kDamagedValues.referenceLevel, 8);
        add ("value length of 2^31 - 1 bytes", w.compressedInt (0));
    }
    {
        BlobWriter w;
        w.name ("Zarnell").compressedInt (1).name ("referenceLevel");
        w.compressedInt (3).bytes ({ 4 }).bytes (&kDamagedValues.referenceLevel, 8); // a double in 2 bytes
        add ("value length not matching its type", w.compressedInt (0));
    }
    {
        BlobWriter w;
        w.name ("Zarnell").compressedInt (1).name ("referenceLevel");
        w.compressedInt (9).bytes ({ 42 }).bytes (&kDamagedValues.referenceLevel, 8);
        add ("unknown value marker", w.compressedInt (0));
    }
    {
        BlobWriter w;
        w.name ("Zarnell").compressedInt (1).name ("referenceLevel").doubleValue (-3.0);
        add ("tree without its child count", w);
    }
    {
        BlobWriter w;
        w.name ("Zarnell").compressedInt (2).name ("").doubleValue (-3.0);
        w.name ("referenceLevel").doubleValue (kDamagedValues.referenceLevel);
        add ("empty property name", w.compressedInt (0));
    }
    {
        BlobWriter w;
        w.name ("").compressedInt (6);
        writeSixProperties (w, kDamagedValues);
        add ("empty type name", w.compressedInt (0));
    }
    {
        BlobWriter w;
        w.name ("MixerStrip").compressedInt (3);
        w.name ("gain").doubleValue (0.5).name ("mode").intValue (2).name ("label").stringValue ("Bus A");
        add ("foreign tree with unrelated properties", w.compressedInt (0));
    }

    blobs.push_back ({ "children nested 100000 deep", deeplyNestedChildren (100000) });
    blobs.push_back ({ "array value nested 200000 deep", deeplyNestedArray (200000) });
    return blobs;
}

class HostDamagedState : public HostTest
{
protected:
    void SetUp() override
    {
        instance = createInstance();
        ASSERT_NE (instance, nullptr);
        loadProcessorBytes (*instance, encodeSettings (kBaseline));
        Settings s;
        ASSERT_TRUE (readSettings (*instance, s));
        ASSERT_EQ (s, kBaseline) << "the baseline state was not applied, so no damaged load can be judged";
        ASSERT_EQ (saveState (*instance, frame), "");
        baselineBytes = frame.pluginBytes;
    }

    /** Loads `size` bytes through the frame; passes when the saved state is
        still the baseline, byte for byte. */
    ::testing::AssertionResult loadChangesNothing (const void* data, size_t size)
    {
        const auto hostBlob = wrapForHost (frame, data, size);
        instance->setStateInformation (hostBlob.getData(), (int) hostBlob.getSize());

        HostState after;
        if (auto why = saveState (*instance, after); why.isNotEmpty())
            return ::testing::AssertionFailure() << "saved state framing: " << why;
        if (after.pluginBytes == baselineBytes)
            return ::testing::AssertionSuccess();

        Settings s;
        auto why = decodeSettings (after.pluginBytes, s);
        auto failure = ::testing::AssertionFailure() << "settings changed: ";
        if (why.isEmpty())
            failure << s << " instead of " << kBaseline;
        else
            failure << "the saved tree is now unreadable (" << why << ")";

        // Put the baseline back so that the next blob is judged on its own.
        loadProcessorBytes (*instance, encodeSettings (kBaseline));
        return failure;
    }

    std::unique_ptr<juce::AudioPluginInstance> instance;
    HostState frame;
    juce::MemoryBlock baselineBytes;
};

TEST_F (HostDamagedState, MalformedAndForeignBlobsChangeNothing)
{
    for (const auto& blob : damagedBlobs())
        EXPECT_TRUE (loadChangesNothing (blob.bytes.getData(), blob.bytes.getSize()))
            << blob.what << " (" << blob.bytes.getSize() << " bytes)";
}

TEST_F (HostDamagedState, EveryTruncationOfAValidStateChangesNothing)
{
    const auto whole = encodeSettings (kDamagedValues);
    for (size_t cut = 0; cut < whole.getSize(); ++cut)
        EXPECT_TRUE (loadChangesNothing (whole.getData(), cut)) << "state cut to " << cut << " of " << whole.getSize() << " bytes";

    // The uncut state is applied, which shows the cuts above did reach the processor.
    loadProcessorBytes (*instance, whole);
    Settings s;
    ASSERT_TRUE (readSettings (*instance, s));
    EXPECT_EQ (s, kDamagedValues);
}

TEST_F (HostDamagedState, OlderTreesApplyWhatTheyHoldAndDefaultTheRest)
{
    {
        BlobWriter w;
        w.name ("Zarnell").compressedInt (1).name ("referenceLevel").doubleValue (-18.0).compressedInt (0);
        loadProcessorBytes (*instance, w.block());

        Settings s;
        ASSERT_TRUE (readSettings (*instance, s));
        Settings expected = kDefaultSettings;
        expected.referenceLevel = -18.0;
        EXPECT_EQ (s, expected) << "a tree with only referenceLevel = -18";
    }

    loadProcessorBytes (*instance, encodeSettings (kBaseline));

    {
        BlobWriter w;
        w.name ("Zarnell").compressedInt (1).name ("targetLUFS").stringValue ("-12.5").compressedInt (0);
        loadProcessorBytes (*instance, w.block());

        Settings s;
        ASSERT_TRUE (readSettings (*instance, s));
        Settings expected = kDefaultSettings;
        expected.targetLUFS = -12.5;
        EXPECT_EQ (s, expected) << "a tree with only targetLUFS = \"-12.5\" (a string)";
    }
}

TEST_F (HostDamagedState, RandomBlobsChangeNothing)
{
    constexpr int kBlobs = 3000;
    constexpr int kMaxSize = 4096;
    constexpr int kMaxReported = 10;

    juce::Random random (0x7a61726e);
    std::vector<uint8_t> blob;
    double slowestMs = 0.0;
    int slowestIndex = -1;
    size_t slowestSize = 0;
    int failures = 0;

    for (int i = 0; i < kBlobs; ++i)
    {
        blob.resize ((size_t) random.nextInt (kMaxSize + 1));
        for (auto& b : blob)
            b = (uint8_t) random.nextInt (256);

        // Two blobs in three open with the tree's type name, so that the
        // counts and values that follow are read rather than the name.
        static const char kType[] = "Zarnell";
        if (i % 3 != 0 && blob.size() >= sizeof (kType))
            std::memcpy (blob.data(), kType, sizeof (kType));
        if (i % 3 == 2 && blob.size() >= sizeof (kType) + 2)
        {
            blob[sizeof (kType)] = 1; // a plausible property count, 1..6
            blob[sizeof (kType) + 1] = (uint8_t) (1 + random.nextInt (6));
        }

        const auto hostBlob = wrapForHost (frame, blob.data(), blob.size());
        const double start = juce::Time::getMillisecondCounterHiRes();
        instance->setStateInformation (hostBlob.getData(), (int) hostBlob.getSize());
        const double elapsed = juce::Time::getMillisecondCounterHiRes() - start;
        if (elapsed > slowestMs)
        {
            slowestMs = elapsed;
            slowestIndex = i;
            slowestSize = blob.size();
        }

        HostState after;
        const auto why = saveState (*instance, after);
        if (why.isNotEmpty() || after.pluginBytes != baselineBytes)
        {
            if (++failures <= kMaxReported)
                ADD_FAILURE() << "random blob " << i << " (" << blob.size() << " bytes) changed the settings"
                              << (why.isNotEmpty() ? " / broke the saved state: " + why : juce::String());
            loadProcessorBytes (*instance, encodeSettings (kBaseline));
            ASSERT_EQ (saveState (*instance, frame), "");
        }
    }

    std::cout << "[          ] " << kBlobs << " random blobs; slowest load " << slowestMs << " ms (blob "
              << slowestIndex << ", " << slowestSize << " bytes, including the host's framing and base-64 work)\n";
    RecordProperty ("slowestBlobMs", juce::String (slowestMs, 3).toStdString());
    EXPECT_EQ (failures, 0) << "random blobs that changed a setting";
}
} // namespace
} // namespace zarnell::hosttest
