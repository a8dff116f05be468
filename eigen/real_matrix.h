#pragma once

#include <limits>

#include "toolkit/one_based.h"

namespace kit::eigen {

// The real types of the analysis and the eigen solver. Every real value is the
// x87 80-bit extended type; results are meant to agree to the last bit with any
// other implementation that performs the same operations in the same order.
static_assert(std::numeric_limits<long double>::digits == 64,
              "long double must be the 80-bit extended type (64-bit significand)");

constexpr int MaxOrder = 50;

// 50 x 50 reals, indexed from 1 in both directions, stored row by row. A matrix
// of order n occupies rows and columns 1..n; the rest is never touched by the
// procedures that are given n.
using RealMatrix = toolkit::OneBasedMatrix<long double, MaxOrder, MaxOrder>;

// 50 reals indexed from 1.
using RealVector = toolkit::OneBasedArray<long double, MaxOrder>;

}  // namespace kit::eigen
