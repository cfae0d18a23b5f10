#pragma once

#include <cmath>

namespace cvn::master
{
/** A sample the meters may measure: a NaN or infinite sample counts as silence.
    One such sample would otherwise poison a recursive filter or a running
    maximum until the next prepare. The audio itself is never touched. */
inline float measurable (float x) noexcept
{
    return std::isfinite (x) ? x : 0.0f;
}
} // namespace cvn::master
