#pragma once

namespace cvn::master
{
/** Two doubles in one vector register, used for the two channels of a stereo
    pair: every element-wise operation is the scalar IEEE operation, so each
    channel's results are bit for bit those of scalar code, at half the
    instructions. (A GCC/Clang vector extension, portable across their targets.) */
using DoublePair = double __attribute__ ((vector_size (2 * sizeof (double))));
} // namespace cvn::master
