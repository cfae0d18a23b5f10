#include "metering/GatedHistory.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace cvn::master
{
GatedHistory::Gate::Gate (double threshold) noexcept
    : lufs (threshold)
{
    // The energy at which L(z) equals the gate. Log and pow are accurate to a
    // few ulps, so outside a band of 1e-9 (relative) around it the energy
    // comparison cannot disagree with the loudness comparison; inside the band
    // passes() takes the log. A gate beyond the range of pow leaves a NaN
    // bracket, and then every decision takes the log as well.
    const double energy = std::pow (10.0, (threshold + 0.691) / 10.0) - 1e-20;
    const double margin = std::abs (energy) * 1e-9 + 1e-300;
    lower = energy - margin;
    upper = energy + margin;
}

void GatedHistory::allocate (int capacity, bool shouldGrow)
{
    growable = shouldGrow;

    if (growable)
    {
        // Everything lives in one half; the other is never filled.
        halfCapacity = std::max (2, capacity);
        halves[0].allocate (halfCapacity);
        halves[1].allocate (1);
    }
    else
    {
        halfCapacity = std::max (1, capacity / 2);
        for (auto& h : halves)
            h.allocate (halfCapacity);
    }

    clear();
}

void GatedHistory::clear() noexcept
{
    for (auto& h : halves)
        h.clear();
    newer = 0;
}

void GatedHistory::push (double meanSquare) noexcept
{
    // The newer half is full: it becomes the older half, and the previous
    // older half (the oldest capacity / 2 entries, if any) is dropped. This is
    // exactly "more than capacity entries: remove the oldest capacity / 2".
    if (halves[(size_t) newer].size() >= halfCapacity)
    {
        if (growable)
        {
            halfCapacity = halfCapacity > (1 << 29) ? std::numeric_limits<int>::max() : 2 * halfCapacity;
            halves[(size_t) newer].grow (halfCapacity);
        }
        else
        {
            newer ^= 1;
            halves[(size_t) newer].clear();
        }
    }

    halves[(size_t) newer].insert (meanSquare);
}

GatedHistory::Tally GatedHistory::above (const Gate& gate) const noexcept
{
    const auto a = halves[0].above (gate);
    const auto b = halves[1].above (gate);
    return { a.count + b.count, a.sum + b.sum };
}

double GatedHistory::select (int rank) const noexcept
{
    return Tree::selectInUnion (halves[(size_t) (newer ^ 1)], halves[(size_t) newer], rank);
}

//==============================================================================
void GatedHistory::Tree::allocate (int maxNodes)
{
    nodes.resize ((size_t) std::max (1, maxNodes));
    clear();
}

void GatedHistory::Tree::grow (int maxNodes)
{
    if (maxNodes > (int) nodes.size())
        nodes.resize ((size_t) maxNodes);
}

void GatedHistory::Tree::insert (double key) noexcept
{
    if (used >= (int) nodes.size())
        return; // cannot happen: the history rotates its halves first

    // xorshift32: cheap, deterministic priorities for the treap's balance.
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;

    nodes[(size_t) used] = { key, key, -1, -1, 1, seed };
    root = insertAt (root, used);
    ++used;
}

int GatedHistory::Tree::insertAt (int t, int n) noexcept
{
    if (t < 0)
        return n;

    auto& node = nodes[(size_t) n];
    auto& here = nodes[(size_t) t];

    if (node.priority > here.priority)
    {
        split (t, node.key, node.left, node.right);
        pull (n);
        return n;
    }

    if (node.key < here.key)
        here.left = insertAt (here.left, n);
    else
        here.right = insertAt (here.right, n);

    pull (t);
    return t;
}

void GatedHistory::Tree::split (int t, double key, int& notAboveOut, int& aboveOut) noexcept
{
    if (t < 0)
    {
        notAboveOut = aboveOut = -1;
        return;
    }

    auto& here = nodes[(size_t) t];

    // Equal keys go left: a new entry sits after every equal one, as in
    // insertAt. (Mixing the two conventions would chain equal keys, such as
    // the zeros of a long silence, into a list.)
    if (here.key <= key)
    {
        split (here.right, key, here.right, aboveOut);
        notAboveOut = t;
    }
    else
    {
        split (here.left, key, notAboveOut, here.left);
        aboveOut = t;
    }

    pull (t);
}

void GatedHistory::Tree::pull (int t) noexcept
{
    auto& x = nodes[(size_t) t];
    x.count = 1 + countOf (x.left) + countOf (x.right);
    x.sum = sumOf (x.left) + x.key + sumOf (x.right);
}

GatedHistory::Tally GatedHistory::Tree::above (const Gate& gate) const noexcept
{
    // The gate passes an up-set of energies, so one descent finds its boundary;
    // every subtree wholly above it contributes its cached count and sum.
    Tally tally;

    for (int t = root; t >= 0;)
    {
        const auto& x = nodes[(size_t) t];

        if (gate.passes (x.key))
        {
            tally.count += 1 + countOf (x.right);
            tally.sum += x.key + sumOf (x.right);
            t = x.left;
        }
        else
        {
            t = x.right;
        }
    }

    return tally;
}

double GatedHistory::Tree::selectFrom (int t, int rank) const noexcept
{
    while (t >= 0)
    {
        const auto& x = nodes[(size_t) t];
        const int leftCount = countOf (x.left);

        if (rank < leftCount)
        {
            t = x.left;
        }
        else if (rank == leftCount)
        {
            return x.key;
        }
        else
        {
            rank -= leftCount + 1;
            t = x.right;
        }
    }

    return 0.0;
}

double GatedHistory::Tree::selectInUnion (const Tree& a, const Tree& b, int rank) noexcept
{
    // Order the union by key, then a before b, then position in its tree, so
    // that every entry is distinct. Of the two subtree roots take the earlier
    // one, say x, and the later, y: x's left subtree, x and y's left subtree
    // all come before y. If they are more than `rank`, the entry sought comes
    // before y, so y and its right subtree go. Otherwise everything up to x
    // comes before it (the other tree's entries before x lie in y's left
    // subtree), so x and its left subtree go and `rank` drops by their count.
    // Each step descends one level in one tree: a few dozen nodes for an hour
    // of history, where bisecting on ranks would visit hundreds (slow when a
    // busy host has pushed them out of the cache).
    int ta = a.root, tb = b.root;

    for (;;)
    {
        if (ta < 0)
            return b.selectFrom (tb, rank);
        if (tb < 0)
            return a.selectFrom (ta, rank);

        const auto& x = a.nodes[(size_t) ta];
        const auto& y = b.nodes[(size_t) tb];
        const int leftA = a.countOf (x.left), leftB = b.countOf (y.left);

        if (x.key <= y.key) // x comes first
        {
            if (rank < leftA + 1 + leftB)
                tb = y.left;
            else
            {
                rank -= leftA + 1;
                ta = x.right;
            }
        }
        else // y comes first
        {
            if (rank < leftB + 1 + leftA)
                ta = x.left;
            else
            {
                rank -= leftB + 1;
                tb = y.right;
            }
        }
    }
}
} // namespace cvn::master
