#pragma once

// The layers a host's saved state goes through, from the outside in.
//
// VST3:
// 1. JUCE's host (VST3PluginInstance::getStateInformation) stores an XML
//    element "VST3PluginState" with AudioProcessor::copyXmlToBinary: a 32-bit
//    little-endian magic number, the 32-bit length of the text, the XML as one
//    line of UTF-8, a zero byte. The element has a child "IComponent" whose
//    text is JUCE's base-64 form (MemoryBlock::toBase64Encoding) of what the
//    plug-in's IComponent::getState wrote, and a child "IEditController"
//    likewise when the edit controller has a state of its own.
// 2. JUCE's VST3 client (JuceVST3Component::getStateInformation) writes the
//    processor's own bytes first, then a trailer: a zero int64, its private
//    value tree "JUCEPrivateData" (the bypass flag), an int64 holding the size
//    of that tree and the 15 characters "JUCEPrivateData". On load it finds the
//    trailer by that closing identifier and hands the processor only the bytes
//    in front of it.
//
// LV2:
// 1. JUCE's host (LV2AudioPluginInstance::getStateInformation) returns lilv's
//    Turtle text of the plug-in's state: its input control ports and the
//    properties the plug-in stored.
// 2. JUCE's LV2 client stores one property, "<plug-in URI>:StateString", an
//    atom:String holding JUCE's base-64 form of the processor's bytes, with no
//    trailer. On recall it first looks for "<plug-in URI>:Program", an int that
//    a factory preset carries instead, and otherwise decodes that string.
//
// Both: the processor's own bytes are a juce::ValueTree in JUCE's binary layout.
//
// So a crafted blob reaches the processor's setStateInformation byte for byte
// when it is put in the place of the processor's bytes in a real saved state.

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>

namespace zarnell::hosttest
{
/** The six saved settings, as widened in the saved tree. */
struct Settings
{
    double referenceLevel = -10.0;
    double targetLUFS = -23.0;
    double vuSpeedMs = 150.0;
    int meterFace = 1;
    int vuSpeed = 0;
    bool lufsAutoReset = true;

    bool operator== (const Settings& o) const
    {
        return referenceLevel == o.referenceLevel && targetLUFS == o.targetLUFS
               && vuSpeedMs == o.vuSpeedMs && meterFace == o.meterFace && vuSpeed == o.vuSpeed
               && lufsAutoReset == o.lufsAutoReset;
    }
    bool operator!= (const Settings& o) const { return ! (*this == o); }
};

std::ostream& operator<< (std::ostream&, const Settings&);

/** What a freshly created processor holds. */
inline const Settings kDefaultSettings {};

enum class HostFormat
{
    vst3,
    lv2
};

/** The host's saved state taken apart down to the processor's own bytes. */
struct HostState
{
    HostFormat format = HostFormat::vst3;
    juce::MemoryBlock pluginBytes; // what the processor's getStateInformation wrote

    // VST3: the client wrapper's private-data trailer after the bytes, and the host's XML.
    juce::MemoryBlock trailer;
    std::unique_ptr<juce::XmlElement> xml;

    // LV2: the Turtle text before and after the base-64 of the bytes.
    std::string turtleBefore, turtleAfter;
};

/** Unwraps a blob from AudioPluginInstance::getStateInformation of a host of
    `format`. Returns an empty string on success, otherwise what was wrong with
    the framing. */
juce::String unwrapHostState (HostFormat format, const juce::MemoryBlock& hostBlob, HostState& out);

/** Builds a host blob that hands `pluginBytes` unchanged to the processor,
    using the XML and trailer of a real saved state as the frame. */
juce::MemoryBlock wrapForHost (const HostState& frame, const void* pluginBytes, size_t numBytes);

/** Reads the processor's bytes strictly as the saved layout: a tree "Zarnell"
    with exactly the six properties in their order and types and no children.
    Returns an empty string on success, otherwise the first difference. */
juce::String decodeSettings (const juce::MemoryBlock& pluginBytes, Settings& out);

/** Writes bytes in juce::ValueTree's binary layout, including deliberately
    broken ones (counts and lengths that the data cannot hold). */
class BlobWriter
{
public:
    BlobWriter& name (const char* zeroTerminatedUtf8);
    /** A count or length as OutputStream::writeCompressedInt writes it. */
    BlobWriter& compressedInt (int64_t value);
    BlobWriter& bytes (std::initializer_list<uint8_t>);
    BlobWriter& bytes (const void* data, size_t size);

    // Property values (var::writeToStream): byte count, marker, payload.
    BlobWriter& doubleValue (double);
    BlobWriter& intValue (int);
    BlobWriter& boolValue (bool);
    BlobWriter& stringValue (const char*);

    const juce::MemoryBlock& block() const { return data; }

private:
    juce::MemoryBlock data;
};

/** A complete, well-formed saved tree with the six properties. */
juce::MemoryBlock encodeSettings (const Settings&, const char* typeName = "Zarnell");
} // namespace zarnell::hosttest
