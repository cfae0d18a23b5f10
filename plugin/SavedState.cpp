/*
 * Saves and restores the processor's six settings as a JUCE value tree. On save,
 * getStateInformation copies the atomics into a SavedSettings, makeStateTree turns it into a tree
 * and writeState serialises that into the host's block. On restore, setStateInformation passes the
 * bytes to readState. readState runs the structural blob check, parses the tree and requires at
 * least one known property. It then fills a SavedSettings with defaults for anything absent, and
 * only after all of that are the atomics overwritten.
 */
#include "plugin/SavedState.h"
#include "plugin/PluginProcessor.h"
#include "plugin/StateBlobCheck.h"

namespace cvn
{
namespace ids
{
static const juce::Identifier referenceLevel { "referenceLevel" };
static const juce::Identifier targetLUFS { "targetLUFS" };
static const juce::Identifier vuSpeedMs { "vuSpeedMs" };
static const juce::Identifier meterFace { "meterFace" };
static const juce::Identifier vuSpeed { "vuSpeed" };
static const juce::Identifier lufsAutoReset { "lufsAutoReset" };
} // namespace ids

// Floats are stored as doubles, so the tree holds double vars that readState converts back to
// float. The nullptr undo manager keeps these writes out of any undo history.
juce::ValueTree makeStateTree (const SavedSettings& s)
{
    juce::ValueTree tree ("Zarnell");
    tree.setProperty (ids::referenceLevel, (double) s.referenceLevel, nullptr);
    tree.setProperty (ids::targetLUFS, (double) s.targetLUFS, nullptr);
    tree.setProperty (ids::vuSpeedMs, (double) s.vuSpeedMs, nullptr);
    tree.setProperty (ids::meterFace, s.meterFace, nullptr);
    tree.setProperty (ids::vuSpeed, s.vuSpeed, nullptr);
    tree.setProperty (ids::lufsAutoReset, s.lufsAutoReset, nullptr);
    return tree;
}

void writeState (const SavedSettings& settings, juce::MemoryBlock& dest)
{
    juce::MemoryOutputStream stream (dest, false);
    makeStateTree (settings).writeToStream (stream);
}

bool readState (const void* data, int sizeInBytes, SavedSettings& out)
{
    if (sizeInBytes <= 0 || ! isWellFormedValueTreeBlob (data, (size_t) sizeInBytes))
        return false;

    // readFromData gives an invalid tree when it cannot parse the bytes, which counts as a failure
    // just like a failed check.
    const auto tree = juce::ValueTree::readFromData (data, (size_t) sizeInBytes);
    if (! tree.isValid())
        return false;

    const bool holdsOurs = tree.hasProperty (ids::referenceLevel) || tree.hasProperty (ids::targetLUFS)
                           || tree.hasProperty (ids::vuSpeedMs) || tree.hasProperty (ids::meterFace)
                           || tree.hasProperty (ids::vuSpeed) || tree.hasProperty (ids::lufsAutoReset);
    if (! holdsOurs)
        return false;

    // A default-constructed SavedSettings supplies the fallback for each absent property. A blob
    // holding only targetLUFS therefore restores that value and puts the other five back to their
    // defaults.
    const SavedSettings defaults;
    out.referenceLevel = (float) tree.getProperty (ids::referenceLevel, (double) defaults.referenceLevel);
    out.targetLUFS = (float) tree.getProperty (ids::targetLUFS, (double) defaults.targetLUFS);
    out.vuSpeedMs = (float) tree.getProperty (ids::vuSpeedMs, (double) defaults.vuSpeedMs);
    // Stored as ints: any positive one is "TRADITIONAL", the rest "MD".
    using cvn::master::VuMode;
    out.meterFace = (int) ((int) tree.getProperty (ids::meterFace, defaults.meterFace) > 0 ? VuMode::traditional : VuMode::md);
    out.vuSpeed = (int) ((int) tree.getProperty (ids::vuSpeed, defaults.vuSpeed) > 0 ? VuMode::traditional : VuMode::md);
    out.lufsAutoReset = (bool) tree.getProperty (ids::lufsAutoReset, defaults.lufsAutoReset);
    return true;
}
} // namespace cvn

void ZarnellProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // Each atomic is loaded separately; the six loads are not one combined snapshot.
    cvn::SavedSettings s;
    s.referenceLevel = referenceLevel.load();
    s.targetLUFS = targetLUFS.load();
    s.vuSpeedMs = vuSpeedMs.load();
    s.meterFace = meterFace.load();
    s.vuSpeed = vuSpeed.load();
    s.lufsAutoReset = lufsAutoReset.load();
    cvn::writeState (s, destData);
}

void ZarnellProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    cvn::SavedSettings s;
    // When readState refuses the bytes, the processor's atomics keep exactly the values they had.
    if (! cvn::readState (data, sizeInBytes, s))
        return;

    referenceLevel.store (s.referenceLevel);
    targetLUFS.store (s.targetLUFS);
    vuSpeedMs.store (s.vuSpeedMs);
    meterFace.store (s.meterFace);
    vuSpeed.store (s.vuSpeed);
    lufsAutoReset.store (s.lufsAutoReset);
}
