#pragma once

#include "metering/DoublePair.h"

namespace cvn::master
{
/** One biquad, a0 normalised to 1: the K-weighting stages and the VU needle's
    low-pass.

    The transposed direct form II, regrouped: from one output to the next
    there is then one multiply and one subtraction, y = (b0 x + w) - a1 y1,
    instead of a chain of four operations. `s` is the transposed form's second
    state, and w = b1 x + s of the sample before. */
struct Biquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;

    /** The state of one channel (Sample = double) or of the two channels of a
        stereo pair filtered at once (Sample = DoublePair). */
    template <typename Sample>
    struct StateOf
    {
        Sample y1 {}, w {}, s {};
    };
    using State = StateOf<double>;
    using PairState = StateOf<DoublePair>;

    /** One sample through the filter. Each lane of a pair gets exactly the
        single-channel arithmetic, so a pair's results are bit for bit those
        of two separate channels. */
    template <typename Sample>
    Sample process (Sample x, StateOf<Sample>& st) const noexcept
    {
        const Sample y = (b0 * x + st.w) - a1 * st.y1;
        st.w = b1 * x + st.s;
        st.s = b2 * x - a2 * y;
        st.y1 = y;
        return y;
    }

    static PairState pack (const State& l, const State& r) noexcept
    {
        return { DoublePair { l.y1, r.y1 }, DoublePair { l.w, r.w }, DoublePair { l.s, r.s } };
    }

    static void unpack (const PairState& st, State& l, State& r) noexcept
    {
        l = { st.y1[0], st.w[0], st.s[0] };
        r = { st.y1[1], st.w[1], st.s[1] };
    }
};
} // namespace cvn::master
