#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace cvn::master
{
/** BS.1770 energy to loudness: L(z) = 10 log10(z + 1e-20) - 0.691, z a mean
    weighted square. The 1e-20 turns silence into -200.691 LUFS instead of -inf. */
inline double energyToLoudness (double meanSquare) noexcept
{
    return 10.0 * std::log10 (meanSquare + 1e-20) - 0.691;
}

/** The block energies of one gated measurement (the 400 ms gating blocks of the
    integrated loudness, or the 3 s blocks of the loudness range), kept ordered by
    value.

    Gating re-evaluates the whole history every 100 ms against gates that move
    with it. Scanning an hour of blocks (with a log per block) and sorting them
    for the percentiles costs milliseconds, far beyond the budget of one small
    audio block. Here every question the gating asks costs O(log n) instead: the
    count and sum of the entries above a gate, and the entry at a rank.

    Trimming: once `capacity` entries are held, the next push drops the oldest
    capacity / 2 at once. The history is therefore always "the completed older
    half plus the filling newer half", each half a treap in a node pool of its
    own, and dropping the older half is emptying its pool: O(1), no spike.

    allocate() allocates; everything else is allocation-free and may run on the
    audio thread. */
class GatedHistory final
{
public:
    /** Count and sum of the entries that pass a gate. */
    struct Tally
    {
        int count = 0;
        double sum = 0.0;
    };

    /** "Loudness strictly above `lufs`", decided in the energy domain: the log is
        taken only for an energy within a hair of the threshold, so the decision
        is the same as comparing energyToLoudness(z) > lufs for every z. */
    struct Gate
    {
        explicit Gate (double lufs) noexcept;
        bool passes (double meanSquare) const noexcept
        {
            if (meanSquare > upper)
                return true;
            if (meanSquare < lower)
                return false;
            return energyToLoudness (meanSquare) > lufs;
        }

        double lufs, lower, upper;
    };

    /** Prepare time: sizes both halves for `capacity` entries (made even, at least 2).
        A growable history never drops anything: it keeps every entry in one
        half, sized for `capacity`, and doubles it when full. Growing allocates,
        so only an offline measurement asks for it. */
    void allocate (int capacity, bool growable = false);
    /** Audio thread: forgets every entry. */
    void clear() noexcept;
    /** Audio thread: adds one entry, dropping the oldest half first when full. */
    void push (double meanSquare) noexcept;

    // The queries below run on the audio thread, between pushes.
    int size() const noexcept { return halves[0].size() + halves[1].size(); }
    int getCapacity() const noexcept { return growable ? halfCapacity : 2 * halfCapacity; }
    /** Count and sum of the entries that pass the gate: O(log n). */
    Tally above (const Gate& gate) const noexcept;
    /** The entry of the given rank in ascending order (0 = smallest; rank < size()): O(log n). */
    double select (int rank) const noexcept;

private:
    /** A treap of block energies with subtree counts and sums. The sums are
        rebuilt from the children on every change, so they never drift the way
        a running sum with subtractions would. */
    class Tree final
    {
    public:
        void allocate (int maxNodes);
        /** Room for more nodes, keeping the tree (nodes are linked by index). */
        void grow (int maxNodes);
        void clear() noexcept { root = -1; used = 0; }
        int size() const noexcept { return used; }
        void insert (double key) noexcept;
        Tally above (const Gate& gate) const noexcept;
        double select (int rank) const noexcept { return selectFrom (root, rank); }
        /** The entry of the given rank in the union of two trees: one descent
            through both, O(depth a + depth b). */
        static double selectInUnion (const Tree& a, const Tree& b, int rank) noexcept;

    private:
        struct Node
        {
            double key, sum;
            int left, right, count;
            uint32_t priority;
        };

        double selectFrom (int t, int rank) const noexcept;
        int insertAt (int t, int n) noexcept;
        void split (int t, double key, int& notAboveOut, int& aboveOut) noexcept;
        void pull (int t) noexcept;
        int countOf (int t) const noexcept { return t < 0 ? 0 : nodes[(size_t) t].count; }
        double sumOf (int t) const noexcept { return t < 0 ? 0.0 : nodes[(size_t) t].sum; }

        std::vector<Node> nodes;
        int root = -1, used = 0;
        uint32_t seed = 0x9e3779b9u;
    };

    std::array<Tree, 2> halves;
    int newer = 0;             // index of the half being filled
    int halfCapacity = 18000;
    bool growable = false;
};
} // namespace cvn::master
