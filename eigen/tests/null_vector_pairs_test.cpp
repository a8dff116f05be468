#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "null_vector.h"
#include "symmetric_eigen.h"
#include "test_matrices.h"

// NullVector keeps the elimination in pairs of doubles when that is exact and
// falls back to extended storage otherwise. Either way it must agree to the
// last bit, signs of zeros included, with the elimination written plainly
// below, and leave the same fault flags.

namespace {

using eigen_test::Rng;

constexpr int Faults = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW;

// The 64-bit significand, the exponent and the sign; the rest of the 16 bytes
// is padding.
bool SameBits(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

std::string Bits(long double x) {
  unsigned char bytes[16] = {};
  std::memcpy(bytes, &x, 10);
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (int i = 9; i >= 0; --i) {
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 15];
  }
  return text;
}

// Complete pivoting on a plain extended array, a separate pass for each pivot
// search.
void ReferenceNullVector(const RealMatrix& m, int n, RealVector& vector, int& rank) {
  long double a[MaxOrder + 1][MaxOrder + 1];
  int column[MaxOrder + 1];
  for (int i = 1; i <= n; ++i) {
    column[i] = i;
    for (int j = 1; j <= n; ++j) a[i][j] = m(i, j);
  }
  auto search = [&](int k, int& pr, int& pc) {
    long double largest = -1.0L;
    for (int i = k; i <= n; ++i)
      for (int j = k; j <= n; ++j)
        if (std::fabs(a[i][j]) > largest) {
          largest = std::fabs(a[i][j]);
          pr = i;
          pc = j;
        }
    return largest;
  };
  int pr = 1;
  int pc = 1;
  long double pivot = search(1, pr, pc);
  const long double tol = 1e-9L * pivot;
  int r = 0;
  for (int k = 1;; ++k) {
    if (pivot <= tol) {
      r = k - 1;
      break;
    }
    if (k == n) {
      r = n;
      break;
    }
    if (pc > k) {
      std::swap(column[k], column[pc]);
      for (int i = 1; i <= n; ++i) std::swap(a[i][k], a[i][pc]);
    }
    if (pr > k)
      for (int j = k; j <= n; ++j) std::swap(a[k][j], a[pr][j]);
    const long double f = 1.0L / a[k][k];
    for (int j = k + 1; j <= n; ++j) a[k][j] = a[k][j] * f;
    for (int i = k + 1; i <= n; ++i) {
      const long double t = a[i][k];
      for (int j = k + 1; j <= n; ++j) a[i][j] = a[i][j] - t * a[k][j];
    }
    pivot = search(k + 1, pr, pc);
  }

  rank = r;
  if (r >= n) {
    for (int i = 1; i <= n; ++i) vector(i) = 0.0L;
    return;
  }
  long double y[MaxOrder + 1];
  for (int i = r + 1; i <= n; ++i) y[i] = 1.0L;
  for (int i = r; i >= 1; --i) {
    long double s = 0.0L;
    for (int j = i + 1; j <= n; ++j) s = s - a[i][j] * y[j];
    y[i] = s;
  }
  long double sumOfSquares = 0.0L;
  for (int i = 1; i <= n; ++i) sumOfSquares = sumOfSquares + y[i] * y[i];
  const long double f = 1.0L / std::sqrt(sumOfSquares);
  for (int i = 1; i <= n; ++i) vector(column[i]) = y[i] * f;
}

enum class Storage { Pairs, Extended, Either };

struct Family {
  std::string name;
  Storage expected;  // which storage NullVector must end up with
  RealMatrix (*make)(int n, Rng& rng);
};

RealMatrix Scaled(int n, Rng& rng, long double scale) {
  RealMatrix a;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) a(i, j) = rng.Uniform(-1.0L, 1.0L) * scale;
  return a;
}

// Rank at most n / 2: a sum of outer products, so that several pivots fall
// below the tolerance.
RealMatrix LowRank(int n, Rng& rng, long double scale) {
  RealMatrix a;
  for (int term = 0; term < (n + 1) / 2; ++term) {
    std::vector<long double> u(n + 1);
    std::vector<long double> v(n + 1);
    for (int i = 1; i <= n; ++i) u[i] = rng.Uniform(-1.0L, 1.0L);
    for (int i = 1; i <= n; ++i) v[i] = rng.Uniform(-1.0L, 1.0L) * scale;
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) a(i, j) = a(i, j) + u[i] * v[j];
  }
  return a;
}

const std::vector<Family>& Families() {
  static const std::vector<Family> families = {
      {"unit", Storage::Pairs, [](int n, Rng& rng) { return Scaled(n, rng, 1.0L); }},
      {"low_rank", Storage::Pairs, [](int n, Rng& rng) { return LowRank(n, rng, 1.0L); }},
      // Mostly zeros of both signs: ties at zero and zero results whose sign
      // shows in the vector under directed rounding.
      {"signed_zeros",
       Storage::Pairs,
       [](int n, Rng& rng) {
         RealMatrix a;
         for (int i = 1; i <= n; ++i)
           for (int j = 1; j <= n; ++j) {
             const long double u = rng.Uniform(0.0L, 1.0L);
             a(i, j) = u < 0.35L ? 0.0L : u < 0.7L ? -0.0L : rng.Uniform(-1.0L, 1.0L);
           }
         return a;
       }},
      // A few repeated values: ties in every pivot search.
      {"repeated_entries",
       Storage::Pairs,
       [](int n, Rng& rng) {
         RealMatrix a;
         for (int i = 1; i <= n; ++i)
           for (int j = 1; j <= n; ++j) a(i, j) = std::floor(rng.Uniform(-3.0L, 3.0L));
         return a;
       }},
      {"near_1e-300", Storage::Either, [](int n, Rng& rng) { return LowRank(n, rng, 1e-300L); }},
      {"near_1e+300", Storage::Either, [](int n, Rng& rng) { return Scaled(n, rng, 1e300L); }},
      // Magnitudes from 2^-1100 to 2^1100 in one matrix.
      {"wide_exponents",
       Storage::Either,
       [](int n, Rng& rng) {
         RealMatrix a;
         for (int i = 1; i <= n; ++i)
           for (int j = 1; j <= n; ++j)
             a(i, j) = std::ldexp(rng.Uniform(-1.0L, 1.0L), int(std::floor(rng.Uniform(-1100.0L, 1100.0L))));
         return a;
       }},
      {"beyond_double_max",
       Storage::Extended,
       [](int n, Rng& rng) {
         RealMatrix a = Scaled(n, rng, 0x1p1023L);
         a(n, 1) = 0x1.8p1024L;
         return a;
       }},
      {"double_subnormal", Storage::Extended, [](int n, Rng& rng) { return Scaled(n, rng, 1e-310L); }},
      {"extended_only_tiny", Storage::Extended, [](int n, Rng& rng) { return Scaled(n, rng, 1e-4000L); }},
      {"extended_only_huge", Storage::Extended, [](int n, Rng& rng) { return Scaled(n, rng, 1e4000L); }},
      {"infinity",
       Storage::Extended,
       [](int n, Rng& rng) {
         RealMatrix a = Scaled(n, rng, 1.0L);
         a(1, n) = -std::numeric_limits<long double>::infinity();
         return a;
       }},
      {"nan",
       Storage::Extended,
       [](int n, Rng& rng) {
         RealMatrix a = Scaled(n, rng, 1.0L);
         a(n, (n + 1) / 2) = std::nanl("0x123");  // a payload that double would cut
         return a;
       }},
  };
  return families;
}

struct Rounding {
  const char* name;
  int mode;
};
constexpr Rounding kRoundings[] = {
    {"to_nearest", FE_TONEAREST}, {"downward", FE_DOWNWARD}, {"upward", FE_UPWARD}, {"toward_zero", FE_TOWARDZERO}};

// Compares NullVector with the reference on one matrix under every rounding
// mode; records which storage the elimination ended up in.
void Check(const std::string& name, Storage expectedStorage, int n, const RealMatrix& m, bool& tookPairs,
           bool& tookExtended) {
  for (const Rounding& rounding : kRoundings) {
    SCOPED_TRACE(name + ", order " + std::to_string(n) + ", rounding " + rounding.name);
    ASSERT_EQ(std::fesetround(rounding.mode), 0);

    std::feclearexcept(FE_ALL_EXCEPT);
    RealVector expected;
    int expectedRank = -1;
    ReferenceNullVector(m, n, expected, expectedRank);
    const int expectedFaults = std::fetestexcept(Faults);

    std::feclearexcept(FE_ALL_EXCEPT);
    RealVector x;
    int rank = -1;
    NullVector(m, n, x, rank);
    const int faults = std::fetestexcept(Faults);

    std::fesetround(FE_TONEAREST);
    EXPECT_EQ(rank, expectedRank);
    for (int i = 1; i <= n; ++i)
      EXPECT_TRUE(SameBits(x(i), expected(i)))
          << "component " << i << ": " << Bits(x(i)) << " instead of " << Bits(expected(i));
    EXPECT_EQ(faults, expectedFaults);

    ASSERT_EQ(std::fesetround(rounding.mode), 0);
    PairElimination pairs;
    int pairRank = -1;
    const bool inPairs = EliminateInPairs(m, n, pairs, pairRank);
    std::fesetround(FE_TONEAREST);
    if (expectedStorage != Storage::Either) {
      EXPECT_EQ(inPairs, expectedStorage == Storage::Pairs);
    }
    if (inPairs) {
      EXPECT_EQ(pairRank, expectedRank);
    }
    (inPairs ? tookPairs : tookExtended) = true;
  }
  std::feclearexcept(FE_ALL_EXCEPT);
}

// Every family at every order, and E^T E matrices shifted by their computed
// eigenvalues, singular to rounding as in the eigen solver.
TEST(NullVectorPairsTest, AgreesBitForBitWithPlainElimination) {
  bool tookPairs = false;
  bool tookExtended = false;
  for (std::size_t f = 0; f < Families().size(); ++f)
    for (int n = 1; n <= MaxOrder; ++n) {
      Rng rng(1000 * f + n);
      const Family& family = Families()[f];
      Check(family.name, family.expected, n, family.make(n, rng), tookPairs, tookExtended);
    }
  for (int n : {2, 3, 5, 8, 13, 20, 31, 50}) {
    Rng rng(n);
    const RealMatrix product = eigen_test::ProductMatrix(n, 40, rng);
    RealMatrix a = product;
    RealVector eigenvalues;
    RealMatrix eigenvectors;
    int count = 0;
    SymmetricEigenSolve(a, n, n, count, eigenvalues, eigenvectors);
    Check("product_unshifted", Storage::Pairs, n, product, tookPairs, tookExtended);
    for (int k = 1; k <= count; ++k) {
      RealMatrix shifted = product;
      for (int i = 1; i <= n; ++i) shifted(i, i) = shifted(i, i) - eigenvalues(k);
      Check("product_shifted_by_eigenvalue_" + std::to_string(k), Storage::Pairs, n, shifted, tookPairs,
            tookExtended);
    }
  }
  EXPECT_TRUE(tookPairs);
  EXPECT_TRUE(tookExtended);
}

// Flags raised before the call stay raised, and none of the faults raised by
// rejected pairs is left behind.
TEST(NullVectorPairsTest, KeepsTheCallersFlags) {
  // Storing the 1.5 * 2^1024 overflows double; the extended elimination
  // raises no fault.
  Rng rng(5);
  RealMatrix a = Scaled(6, rng, 0x1p1023L);
  a(2, 3) = 0x1.8p1024L;
  for (int before : {0, FE_DIVBYZERO, FE_INVALID | FE_UNDERFLOW, FE_OVERFLOW | FE_INEXACT}) {
    SCOPED_TRACE(before);
    std::feclearexcept(FE_ALL_EXCEPT);
    std::feraiseexcept(before);
    RealVector x;
    int rank = -1;
    NullVector(a, 6, x, rank);
    EXPECT_EQ(std::fetestexcept(before), before);
    EXPECT_EQ(std::fetestexcept(Faults & ~before), 0);
  }
  std::feclearexcept(FE_ALL_EXCEPT);
}

// The pair gives back every value it holds, or a store reports the loss.
TEST(NullVectorPairsTest, PairStorageIsExactOrReportsLoss) {
  const long double max = std::numeric_limits<long double>::max();
  const struct {
    const char* name;
    long double value;
    bool exact;
  } cases[] = {
      {"plus_zero", 0.0L, true},
      {"minus_zero", -0.0L, true},
      {"full_significand", 1.0L + 0x1p-63L, true},
      {"negative_full_significand", -(2.0L - 0x1p-63L), true},
      {"halfway_between_doubles", 1.0L + 0x1p-53L, true},
      {"double_max", DBL_MAX, true},
      {"rounds_down_to_double_max", static_cast<long double>(DBL_MAX) + 0x1p969L, true},
      {"rounds_up_beyond_double_max", static_cast<long double>(DBL_MAX) + 0x1p970L, false},
      {"full_significand_at_2^-1000", 0x1p-1000L * (1.0L + 0x1p-63L), true},
      {"full_significand_at_2^-1015", 0x1p-1015L * (1.0L + 0x1p-63L), false},
      {"exact_double_subnormal", 0x1p-1070L, true},
      {"inexact_double_subnormal", 0x1p-1070L * (1.0L + 0x1p-40L), false},
      {"extended_max", max, false},
      {"extended_min", std::numeric_limits<long double>::min(), false},
  };
  for (const auto& c : cases) {
    for (const long double x : {c.value, -c.value}) {
      SCOPED_TRACE(std::string(c.name) + (std::signbit(x) ? " negative" : " positive"));
      PairStorage storage;
      std::feclearexcept(FE_ALL_EXCEPT);
      storage.Set(7, x);
      const bool reported = std::fetestexcept(Faults) != 0;
      const long double back = storage.Get(7);
      EXPECT_EQ(reported, !c.exact);
      if (!reported) {
        EXPECT_TRUE(SameBits(back, x)) << Bits(back) << " instead of " << Bits(x);
      }
    }
  }
  std::feclearexcept(FE_ALL_EXCEPT);
}

}  // namespace
