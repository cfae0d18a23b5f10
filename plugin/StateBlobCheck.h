#pragma once

#include <cstddef>

namespace cvn
{
/** True when the bytes hold one complete value tree in JUCE's binary layout:
    a non-empty type name, property and child counts that the remaining bytes
    can really hold, non-empty property names, every value's length inside the
    data and matching its type, nesting no deeper than a small bound.

    JUCE's reader trusts the counts inside the data, so a damaged blob can make
    it loop billions of times or ask for a huge allocation; this check runs in
    time linear in the blob's size and must pass before the reader is used.
    Bytes after the tree are allowed, as the reader ignores them. Any thread. */
bool isWellFormedValueTreeBlob (const void* data, size_t size) noexcept;
} // namespace cvn
