/*
 * Decides which bus layouts the meters accept and maps each measured channel, in the engine's
 * order, to its index in the host's buffer. isSupported accepts exactly mono, stereo, 5.0 and 5.1,
 * and of builds the map for them, giving stereo for anything else.
 */
#include "plugin/BusLayout.h"

namespace
{
using Set = juce::AudioChannelSet;

// Built once on the first call and then reused, so neither function rebuilds the set on each
// comparison.
const Set& fivePointZero()
{
    static const Set set = Set::create5point0();
    return set;
}

const Set& fivePointOne()
{
    static const Set set = Set::create5point1();
    return set;
}
} // namespace

bool MeteredLayout::isSupported (const juce::AudioChannelSet& layout)
{
    return layout == Set::mono() || layout == Set::stereo() || layout == fivePointZero() || layout == fivePointOne();
}

MeteredLayout MeteredLayout::of (const juce::AudioChannelSet& layout)
{
    MeteredLayout m;

    if (layout == Set::mono())
    {
        m.numChannels = 1;
        m.busChannel[0] = 0;
        return m;
    }

    if (layout == fivePointZero() || layout == fivePointOne())
    {
        // For 5.1 the LFE sits at bus index 3 but at k = 5 here; for 5.0 the loop stops at k = 4,
        // so the LFE is never looked up.
        const Set::ChannelType order[] = { Set::left, Set::right, Set::centre, Set::leftSurround, Set::rightSurround, Set::LFE };
        m.numChannels = layout == fivePointOne() ? 6 : 5;
        for (int k = 0; k < m.numChannels; ++k)
            m.busChannel[(size_t) k] = layout.getChannelIndexForType (order[k]);
        m.lfeChannel = m.numChannels == 6 ? 5 : -1;
        return m;
    }

    // Reached by stereo and by any unsupported layout alike, giving left 0 and right 1.
    const Set stereo = Set::stereo();
    m.numChannels = 2;
    m.busChannel[0] = stereo.getChannelIndexForType (Set::left);
    m.busChannel[1] = stereo.getChannelIndexForType (Set::right);
    return m;
}
