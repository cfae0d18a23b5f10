// The saved state as the host stores it in a project, and its recall into
// another instance.

#include "HostFixture.h"

namespace zarnell::hosttest
{
namespace
{
using HostSavedState = HostTest;

TEST_F (HostSavedState, BroadcastProgramIsSavedAsItsCalibration)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    const int program = programIndexNamed (*instance, "Broadcast EBU -23");
    ASSERT_NE (program, -1);
    if (target().format == HostFormat::vst3)
        EXPECT_EQ (program, 7);

    instance->setCurrentProgram (program);

    Settings saved;
    ASSERT_TRUE (readSettings (*instance, saved));
    Settings expected = kDefaultSettings;
    expected.referenceLevel = -18.0;
    expected.targetLUFS = -23.0;
    EXPECT_EQ (saved, expected);
}

TEST_F (HostSavedState, RecallIntoSecondInstanceKeepsAllSixSettings)
{
    auto a = createInstance();
    auto b = createInstance();
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);

    // "Reference -18", then a state that changes everything a program does not.
    const int program = programIndexNamed (*a, "Reference -18");
    ASSERT_NE (program, -1);
    a->setCurrentProgram (program);
    Settings afterProgram;
    ASSERT_TRUE (readSettings (*a, afterProgram));
    ASSERT_EQ (afterProgram.referenceLevel, -18.0);
    ASSERT_EQ (afterProgram.targetLUFS, -18.0);

    Settings crafted = afterProgram;
    crafted.vuSpeedMs = 300.0;
    crafted.meterFace = 0;
    crafted.vuSpeed = 1;
    crafted.lufsAutoReset = false;
    loadProcessorBytes (*a, encodeSettings (crafted));

    Settings fromA;
    ASSERT_TRUE (readSettings (*a, fromA));
    EXPECT_EQ (fromA, crafted) << "instance A did not apply the crafted state";

    // The host's own blob from A, unmodified, into B.
    juce::MemoryBlock project;
    a->getStateInformation (project);
    b->setStateInformation (project.getData(), (int) project.getSize());

    Settings fromB;
    ASSERT_TRUE (readSettings (*b, fromB));
    EXPECT_EQ (fromB, fromA) << "instance B differs after recalling A's state";

    HostState stateA, stateB;
    ASSERT_EQ (saveState (*a, stateA), "");
    ASSERT_EQ (saveState (*b, stateB), "");
    EXPECT_EQ (stateA.pluginBytes, stateB.pluginBytes) << "the two instances serialise the same settings differently";
}
} // namespace
} // namespace zarnell::hosttest
