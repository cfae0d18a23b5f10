#include "plugin/StateBlobCheck.h"

#include <cstdint>
#include <cstring>

namespace cvn
{
namespace
{
// Deeper trees or arrays than this are not something the plug-in ever writes.
constexpr int kMaxDepth = 32;

// Markers of juce::var's binary form.
enum : uint8_t
{
    kInt = 1,
    kBoolTrue = 2,
    kBoolFalse = 3,
    kDouble = 4,
    kString = 5,
    kInt64 = 6,
    kArray = 7,
    kBinary = 8,
    kUndefined = 9
};

class Reader
{
public:
    Reader (const uint8_t* d, size_t n) noexcept : data (d), end (n) {}

    size_t remaining() const noexcept { return end - pos; }

    bool byte (uint8_t& out) noexcept
    {
        if (pos >= end)
            return false;
        out = data[pos++];
        return true;
    }

    bool skip (size_t n) noexcept
    {
        if (n > remaining())
            return false;
        pos += n;
        return true;
    }

    /** JUCE's compressed int: a size byte (0..4 bytes, top bit = negative), then little-endian bytes. */
    bool compressedInt (int64_t& out) noexcept
    {
        uint8_t sizeByte = 0;
        if (! byte (sizeByte))
            return false;

        const int numBytes = sizeByte & 0x7f;
        if (numBytes > 4 || (size_t) numBytes > remaining())
            return false;

        uint32_t v = 0;
        for (int i = 0; i < numBytes; ++i)
            v |= (uint32_t) data[pos + (size_t) i] << (8 * i);
        pos += (size_t) numBytes;

        const auto magnitude = (int64_t) (int32_t) v;
        out = (sizeByte & 0x80) != 0 ? -magnitude : magnitude;
        return true;
    }

    /** A zero-terminated string that must end inside the data; returns its length without the zero. */
    bool cString (size_t& length) noexcept
    {
        const void* zero = std::memchr (data + pos, 0, remaining());
        if (zero == nullptr)
            return false;
        length = (size_t) (static_cast<const uint8_t*> (zero) - (data + pos));
        pos += length + 1;
        return true;
    }

    bool var (int depth) noexcept
    {
        int64_t numBytes = 0;
        if (! compressedInt (numBytes) || numBytes < 0 || (uint64_t) numBytes > remaining())
            return false;
        if (numBytes == 0)
            return true; // a void var

        const size_t start = pos;
        uint8_t marker = 0;
        byte (marker);
        const auto payload = (size_t) numBytes - 1;

        switch (marker)
        {
            case kInt: return payload == 4 && skip (4);
            case kBoolTrue:
            case kBoolFalse:
            case kUndefined: return payload == 0;
            case kDouble:
            case kInt64: return payload == 8 && skip (8);
            case kString:
            case kBinary: return skip (payload);
            case kArray:
            {
                if (depth >= kMaxDepth)
                    return false;
                int64_t count = 0;
                if (! compressedInt (count) || count < 0 || (uint64_t) count > remaining())
                    return false;
                for (int64_t i = 0; i < count; ++i)
                    if (! var (depth + 1))
                        return false;
                return pos - start == (size_t) numBytes;
            }
            default: return false;
        }
    }

    bool tree (int depth) noexcept
    {
        if (depth > kMaxDepth)
            return false;

        size_t typeLength = 0;
        if (! cString (typeLength) || typeLength == 0)
            return false;

        // Each property takes at least a one-byte name, its zero and a one-byte
        // value, so a count the remaining bytes cannot hold is rejected before
        // anything loops over it.
        int64_t numProps = 0;
        if (! compressedInt (numProps) || numProps < 0 || (uint64_t) numProps > remaining() / 3)
            return false;

        for (int64_t i = 0; i < numProps; ++i)
        {
            size_t nameLength = 0;
            if (! cString (nameLength) || nameLength == 0 || ! var (0))
                return false;
        }

        // A child takes at least a type byte, its zero and two count bytes.
        int64_t numChildren = 0;
        if (! compressedInt (numChildren) || numChildren < 0 || (uint64_t) numChildren > remaining() / 4)
            return false;

        for (int64_t i = 0; i < numChildren; ++i)
            if (! tree (depth + 1))
                return false;

        return true;
    }

private:
    const uint8_t* data;
    size_t end;
    size_t pos = 0;
};
} // namespace

bool isWellFormedValueTreeBlob (const void* data, size_t size) noexcept
{
    if (data == nullptr || size == 0)
        return false;
    Reader reader (static_cast<const uint8_t*> (data), size);
    return reader.tree (0);
}
} // namespace cvn
