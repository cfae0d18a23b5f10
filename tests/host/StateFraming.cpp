/*
 * Takes a host's saved state apart down to the processor's own ValueTree bytes, builds new host
 * blobs around crafted bytes, and reads or writes those bytes in the six-setting layout.
 * unwrapHostState hands the blob to the VST3 or LV2 unwrapper, which fills a HostState with the
 * processor bytes and the frame around them. wrapForHost then rebuilds a host blob from that frame
 * and any bytes. decodeSettings walks the bytes with the bounds-checked Reader and rejects any
 * departure from the expected tree, while BlobWriter and encodeSettings produce the same layout,
 * broken variants included.
 */
#include "StateFraming.h"

#include <algorithm>
#include <cstring>

namespace zarnell::hosttest
{
namespace
{
constexpr const char* kPrivateDataId = "JUCEPrivateData";
// Must equal the character count of kPrivateDataId, because the trailer check compares exactly
// this many bytes at the end of the component state.
constexpr size_t kPrivateDataIdLength = 15;

// var::writeToStream markers.
enum : uint8_t
{
    // decodeSettings checks these and BlobWriter writes them, so both sides stay in step only
    // through this one enum.
    kMarkerInt = 1,
    kMarkerTrue = 2,
    kMarkerFalse = 3,
    kMarkerDouble = 4,
    kMarkerString = 5
};

// Reads eight bytes as little-endian. The loop starts at the last byte and shifts each earlier one
// in, so p[0] ends up lowest: 01 00 00 00 00 00 00 00 gives 1.
int64_t readInt64LE (const uint8_t* p)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return (int64_t) v;
}

/** Strict cursor over a tree's bytes: every read is bounds-checked. */
struct Reader
{
    // Not owned; the MemoryBlock it points into must outlive the Reader.
    const uint8_t* p;
    size_t size;
    // Never exceeds size, which keeps the size - pos checks below from wrapping.
    size_t pos = 0;
    juce::String error;

    // Only the first failure is kept, so a later read in a chained condition cannot hide the real
    // cause. It always returns false, so callers can write return fail (...).
    bool fail (const juce::String& why)
    {
        if (error.isEmpty())
            error = why + " (at byte " + juce::String ((juce::int64) pos) + " of " + juce::String ((juce::int64) size) + ")";
        return false;
    }

    // On success pos ends one past the terminator. An empty name is a lone zero byte. Without a
    // terminator pos stops at size and the read fails.
    bool string (juce::String& out)
    {
        const size_t start = pos;
        while (pos < size && p[pos] != 0)
            ++pos;
        if (pos >= size)
            return fail ("unterminated name");
        out = juce::String::fromUTF8 ((const char*) p + start, (int) (pos - start));
        ++pos;
        return true;
    }

    // The first byte's low seven bits give the count of little-endian magnitude bytes and its top
    // bit the sign: 01 06 reads 6, 81 06 reads -6 and a lone 00 reads 0.
    bool compressedInt (int64_t& out)
    {
        if (pos >= size)
            return fail ("missing compressed int");
        const uint8_t sizeByte = p[pos++];
        const int n = sizeByte & 0x7f;
        // More than four bytes cannot fit the uint32_t accumulator, so they are rejected.
        if (n > 4)
            return fail ("compressed int of " + juce::String (n) + " bytes");
        // Compared as size - pos rather than pos + n, so the check cannot overflow.
        if (size - pos < (size_t) n)
            return fail ("compressed int runs past the end");
        uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i)
            v = (v << 8) | p[pos + (size_t) i];
        pos += (size_t) n;
        // The value is widened to int64_t before negation, so the full uint32_t magnitude keeps
        // its sign.
        out = (sizeByte & 0x80) ? -(int64_t) v : (int64_t) v;
        return true;
    }

    bool byte (uint8_t& out)
    {
        if (pos >= size)
            return fail ("missing byte");
        out = p[pos++];
        return true;
    }

    bool payload (void* dest, size_t n)
    {
        // Copies raw bytes in the machine's own order, the same assumption BlobWriter::doubleValue
        // makes when writing.
        if (size - pos < n)
            return fail ("value runs past the end");
        std::memcpy (dest, p + pos, n);
        pos += n;
        return true;
    }
};
} // namespace

// Lets test failure messages show all six settings instead of raw bytes.
std::ostream& operator<< (std::ostream& os, const Settings& s)
{
    return os << "{referenceLevel " << s.referenceLevel << ", targetLUFS " << s.targetLUFS
              << ", vuSpeedMs " << s.vuSpeedMs << ", meterFace " << s.meterFace
              << ", vuSpeed " << s.vuSpeed << ", lufsAutoReset " << (s.lufsAutoReset ? "true" : "false") << "}";
}

namespace
{
juce::String unwrapVst3 (const juce::MemoryBlock& hostBlob, HostState& out)
{
    // Returns null when the blob lacks the binary XML header, which is reported below.
    out.xml = juce::AudioProcessor::getXmlFromBinary (hostBlob.getData(), (int) hostBlob.getSize());
    if (out.xml == nullptr)
        return "the host state is not JUCE's binary-wrapped XML (" + juce::String ((int) hostBlob.getSize()) + " bytes)";
    if (! out.xml->hasTagName ("VST3PluginState"))
        return "the host state's XML is <" + out.xml->getTagName() + ">, not <VST3PluginState>";

    auto* component = out.xml->getChildByName ("IComponent");
    if (component == nullptr)
        return "the host state has no IComponent element";

    juce::MemoryBlock componentBytes;
    if (! componentBytes.fromBase64Encoding (component->getAllSubText()))
        return "the IComponent text is not JUCE base-64";

    // Peel off the client wrapper's trailer from the end.
    const auto* bytes = static_cast<const uint8_t*> (componentBytes.getData());
    const size_t size = componentBytes.getSize();
    // The smallest valid trailer holds the identifier, the size int64 and the zero int64: 15 + 16
    // bytes.
    if (size < kPrivateDataIdLength + 16
        || std::memcmp (bytes + size - kPrivateDataIdLength, kPrivateDataId, kPrivateDataIdLength) != 0)
        return "the component state does not end with the JUCE private-data trailer";

    // The int64 just in front of the identifier holds the size of the private tree.
    const int64_t privateSize = readInt64LE (bytes + size - kPrivateDataIdLength - 8);
    // The fixed part of the trailer: identifier, size int64 and zero int64.
    const size_t fixed = kPrivateDataIdLength + 8 + 8;
    // Bounding privateSize keeps pluginSize from wrapping. Example: size 100 and private size 20
    // give pluginSize 100 - 31 - 20 = 49, the zero int64 at 49, the tree at 57, the size at 77 and
    // the identifier at 85.
    if (privateSize < 0 || (uint64_t) privateSize > size - fixed)
        return "the private-data size " + juce::String ((juce::int64) privateSize) + " does not fit the component state";

    const size_t pluginSize = size - fixed - (size_t) privateSize;
    // The zero int64 marks where the processor's bytes end.
    if (readInt64LE (bytes + pluginSize) != 0)
        return "the private data is not preceded by a zero int64";

    out.pluginBytes = juce::MemoryBlock (bytes, pluginSize);
    // The trailer runs from the zero int64 to the end, so wrapForHost can append it unchanged. Its
    // size field counts only the private tree, so it stays valid whatever processor bytes come in
    // front.
    out.trailer = juce::MemoryBlock (bytes + pluginSize, size - pluginSize);
    return {};
}

juce::String unwrapLv2 (const juce::MemoryBlock& hostBlob, HostState& out)
{
    const std::string text (static_cast<const char*> (hostBlob.getData()), hostBlob.getSize());
    const auto shown = [&text] { return juce::String::fromUTF8 (text.data(), (int) std::min<size_t> (text.size(), 2000)); };

    // The property's IRI is written in full or through a prefix, but always
    // ends in this name; exactly one such property may be there.
    static const std::string kKey = "StateString>";
    // A second match searched from one past the first would make the choice of literal ambiguous,
    // so it is rejected.
    const auto key = text.find (kKey);
    if (key == std::string::npos)
        return "the LV2 state has no StateString property:\n" + shown();
    if (text.find (kKey, key + 1) != std::string::npos)
        return "the LV2 state has more than one StateString property:\n" + shown();

    // Base-64 holds no quotes or line breaks, so the value is a one-line
    // literal: "...", possibly followed by a datatype.
    const auto open = text.find ('"', key);
    // If there is no opening quote, close stays npos and the same error is returned.
    const auto close = open == std::string::npos ? std::string::npos : text.find ('"', open + 1);
    if (close == std::string::npos)
        return "the LV2 StateString property has no string literal:\n" + shown();

    const auto base64 = text.substr (open + 1, close - open - 1);
    // A backslash or line break means the text between the quotes is not the plain base-64 itself.
    if (base64.find_first_of ("\\\n") != std::string::npos)
        return "the LV2 StateString literal is escaped or spans lines";

    juce::MemoryBlock bytes;
    if (! bytes.fromBase64Encoding (juce::String (base64)))
        return "the LV2 StateString text is not JUCE base-64";

    out.pluginBytes = bytes;
    // turtleBefore ends with the opening quote and turtleAfter begins with the closing one, so
    // wrapForHost only has to put new base-64 between them.
    out.turtleBefore = text.substr (0, open + 1);
    out.turtleAfter = text.substr (close);
    return {};
}
} // namespace

juce::String unwrapHostState (HostFormat format, const juce::MemoryBlock& hostBlob, HostState& out)
{
    // The format is set before unwrapping, so it holds even when the unwrap fails.
    out.format = format;
    return format == HostFormat::vst3 ? unwrapVst3 (hostBlob, out) : unwrapLv2 (hostBlob, out);
}

juce::MemoryBlock wrapForHost (const HostState& frame, const void* pluginBytes, size_t numBytes)
{
    if (frame.format == HostFormat::lv2)
    {
        const auto base64 = juce::MemoryBlock (pluginBytes, numBytes).toBase64Encoding();
        // Only the base-64 between the quotes changes. The rest of the Turtle, control ports
        // included, is reused as recorded.
        const auto text = frame.turtleBefore + base64.toStdString() + frame.turtleAfter;
        return juce::MemoryBlock (text.data(), text.size());
    }

    // The frame must come from a successful VST3 unwrap, which always sets xml.
    jassert (frame.xml != nullptr);
    juce::MemoryBlock component (pluginBytes, numBytes);
    component.append (frame.trailer.getData(), frame.trailer.getSize());

    // Works on a copy, so the same frame can wrap any number of crafted blobs.
    juce::XmlElement xml (*frame.xml);
    if (auto* c = xml.getChildByName ("IComponent"))
    {
        // The old text goes first, so only the new base-64 is left in IComponent.
        c->deleteAllTextElements();
        c->addTextElement (component.toBase64Encoding());
    }

    juce::MemoryBlock hostBlob;
    juce::AudioProcessor::copyXmlToBinary (xml, hostBlob);
    return hostBlob;
}

juce::String decodeSettings (const juce::MemoryBlock& pluginBytes, Settings& out)
{
    Reader r { static_cast<const uint8_t*> (pluginBytes.getData()), pluginBytes.getSize() };

    juce::String type;
    if (! r.string (type))
        return r.error;
    if (type != "Zarnell")
        return "tree type is \"" + type + "\", expected \"Zarnell\"";

    int64_t numProps = 0;
    if (! r.compressedInt (numProps))
        return r.error;
    // Exactly six properties are accepted, no more and no fewer.
    if (numProps != 6)
        return "tree has " + juce::String ((juce::int64) numProps) + " properties, expected 6";

    struct Expected
    {
        const char* name;
        int kind; // 0 double, 1 int, 2 bool
    };
    // Order and type are fixed; a tree with the same properties in another order fails at the
    // first misplaced name.
    static const Expected expected[] = { { "referenceLevel", 0 }, { "targetLUFS", 0 }, { "vuSpeedMs", 0 },
                                         { "meterFace", 1 },      { "vuSpeed", 1 },    { "lufsAutoReset", 2 } };
    Settings s;

    // Each property is a name, a byte count, a marker and a payload. The count includes the marker
    // byte, hence 9 for a double, 5 for an int and 1 for a bool.
    for (int i = 0; i < 6; ++i)
    {
        juce::String name;
        int64_t numBytes = 0;
        uint8_t marker = 0;
        if (! r.string (name) || ! r.compressedInt (numBytes) || ! r.byte (marker))
            return r.error;
        if (name != expected[i].name)
            return "property " + juce::String (i) + " is \"" + name + "\", expected \"" + expected[i].name + "\"";

        const juce::String where = "property \"" + name + "\" ";
        switch (expected[i].kind)
        {
            case 0:
            {
                double v = 0;
                if (marker != kMarkerDouble || numBytes != 9)
                    return where + "is not written as a double (marker " + juce::String (marker) + ", " + juce::String ((juce::int64) numBytes) + " bytes)";
                if (! r.payload (&v, 8))
                    return r.error;
                (i == 0 ? s.referenceLevel : i == 1 ? s.targetLUFS : s.vuSpeedMs) = v;
                break;
            }
            case 1:
            {
                int32_t v = 0;
                if (marker != kMarkerInt || numBytes != 5)
                    return where + "is not written as an int (marker " + juce::String (marker) + ", " + juce::String ((juce::int64) numBytes) + " bytes)";
                if (! r.payload (&v, 4))
                    return r.error;
                (i == 3 ? s.meterFace : s.vuSpeed) = v;
                break;
            }
            default:
                // A bool has no payload; the marker alone carries its value.
                if ((marker != kMarkerTrue && marker != kMarkerFalse) || numBytes != 1)
                    return where + "is not written as a bool (marker " + juce::String (marker) + ", " + juce::String ((juce::int64) numBytes) + " bytes)";
                s.lufsAutoReset = marker == kMarkerTrue;
                break;
        }
    }

    // After the properties comes the child count, which must be zero.
    int64_t numChildren = -1;
    if (! r.compressedInt (numChildren))
        return r.error;
    if (numChildren != 0)
        return "tree has " + juce::String ((juce::int64) numChildren) + " children, expected none";
    // Every byte must be consumed, so trailing data fails even when the tree itself is valid.
    if (r.pos != r.size)
        return juce::String ((juce::int64) (r.size - r.pos)) + " stray bytes after the tree";

    // out is written only on full success and is left untouched by any error.
    out = s;
    return {};
}

//==============================================================================
BlobWriter& BlobWriter::name (const char* s)
{
    // Writes the terminator too, the form Reader::string expects.
    data.append (s, std::strlen (s) + 1);
    return *this;
}

// Writes the magnitude's bytes little-endian, as few as needed, after a count byte whose top bit
// marks a negative value. Example: 300 is 0x12C, so it writes 02 2C 01, 0 writes 00 and -5 writes
// 81 05.
BlobWriter& BlobWriter::compressedInt (int64_t value)
{
    const bool negative = value < 0;
    uint32_t magnitude = (uint32_t) (negative ? -value : value);
    uint8_t buf[5] = {};
    uint8_t n = 0;
    while (magnitude > 0)
    {
        buf[1 + n++] = (uint8_t) (magnitude & 0xff);
        magnitude >>= 8;
    }
    buf[0] = (uint8_t) (n | (negative ? 0x80 : 0));
    data.append (buf, (size_t) n + 1);
    return *this;
}

BlobWriter& BlobWriter::bytes (std::initializer_list<uint8_t> list)
{
    for (auto b : list)
        data.append (&b, 1);
    return *this;
}

BlobWriter& BlobWriter::bytes (const void* d, size_t size)
{
    data.append (d, size);
    return *this;
}

BlobWriter& BlobWriter::doubleValue (double v)
{
    // 9 counts the marker plus the eight payload bytes, the count decodeSettings requires.
    compressedInt (9).bytes ({ kMarkerDouble });
    return bytes (&v, 8); // little-endian machine, as JUCE writes it
}

BlobWriter& BlobWriter::intValue (int v)
{
    const int32_t v32 = v;
    // 5 counts the marker plus the four payload bytes.
    compressedInt (5).bytes ({ kMarkerInt });
    return bytes (&v32, 4);
}

BlobWriter& BlobWriter::boolValue (bool v)
{
    // The count of 1 is the marker alone, since a bool has no payload.
    return compressedInt (1).bytes ({ v ? kMarkerTrue : kMarkerFalse });
}

BlobWriter& BlobWriter::stringValue (const char* s)
{
    // The terminator is part of the payload, and the count adds the marker: "ab" writes a count of
    // 4, the marker and 61 62 00.
    const size_t n = std::strlen (s) + 1;
    compressedInt ((int64_t) n + 1).bytes ({ kMarkerString });
    return bytes (s, n);
}

// Writes the names in the exact order decodeSettings expects, then a child count of 0. Passing
// another typeName gives a tree that decodeSettings rejects by its type alone.
juce::MemoryBlock encodeSettings (const Settings& s, const char* typeName)
{
    BlobWriter w;
    w.name (typeName).compressedInt (6);
    w.name ("referenceLevel").doubleValue (s.referenceLevel);
    w.name ("targetLUFS").doubleValue (s.targetLUFS);
    w.name ("vuSpeedMs").doubleValue (s.vuSpeedMs);
    w.name ("meterFace").intValue (s.meterFace);
    w.name ("vuSpeed").intValue (s.vuSpeed);
    w.name ("lufsAutoReset").boolValue (s.lufsAutoReset);
    w.compressedInt (0);
    return w.block();
}
} // namespace zarnell::hosttest
