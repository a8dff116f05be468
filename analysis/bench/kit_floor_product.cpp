// The floor that scripts/bench.sh times the product matrix Eᵀ E against: the
// sums over the subjects of one bootstrap-sized study, formed R times, in one
// of three ways, on one thread.
//
//   kit_floor_product extended|integer|kit [SUBJECTS [STIMULI [REPEATS]]]
//                                          (default 10000 20 100)
//
//   extended  the loop as the design writes it: each term the product of two
//             scaled entries E[s][i] / d, added to an 80-bit sum that is
//             loaded and stored for every term;
//   integer   E[s][i] E[s][j] summed in 64-bit integers, converted once and
//             divided by d²;
//   kit       analysis::ProductOfScaledDominance, what the kit runs: the
//             extended loop's bits, its terms from a table and its sums in
//             registers.
//
// The integer sum is exact: each term is at most (n - 1)² = 361 in size for
// n <= 20 stimuli, so a sum over N subjects stays below 361 N, which is below
// 2^63 for any N below 2.5e16 (a million subjects give at most 3.61e8 < 2^29).
// It is the floor, not a way to the kit's bits: the terms of the design's sum
// are the scaled entries' rounded products, not integers, and its roundings
// differ from one division of the exact sum in most entries.
//
// Prints the time and a checksum of the last product (so that no work is left
// out); bench.sh times the whole process.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "analysis/dual_scaling.h"

namespace {

using kit::analysis::DominanceRows;
using kit::eigen::RealMatrix;

std::vector<std::int32_t> Rows(int n, int N) {
  std::mt19937_64 engine(20);
  std::vector<std::int32_t> rows(static_cast<std::size_t>(N) * static_cast<std::size_t>(n), 0);
  for (int s = 0; s < N; ++s)
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) {
        const int first = engine() % 3 == 0 ? -1 : 1;
        rows[static_cast<std::size_t>(s * n + i)] += first;
        rows[static_cast<std::size_t>(s * n + j)] -= first;
      }
  return rows;
}

void Extended(const DominanceRows& e, long double divisor, std::vector<long double>& scaled, RealMatrix& product) {
  const int n = e.columns;
  for (int s = 1; s <= e.rows; ++s)
    for (int i = 1; i <= n; ++i)
      scaled[static_cast<std::size_t>((s - 1) * n + (i - 1))] = static_cast<long double>(e(s, i)) / divisor;
  for (int i = 1; i <= n; ++i)
    for (int j = i; j <= n; ++j) product(i, j) = 0;
  for (int s = 1; s <= e.rows; ++s)
    for (int i = 1; i <= n; ++i) {
      const long double si = scaled[static_cast<std::size_t>((s - 1) * n + (i - 1))];
      for (int j = i; j <= n; ++j)
        product(i, j) = si * scaled[static_cast<std::size_t>((s - 1) * n + (j - 1))] + product(i, j);
    }
}

void Integer(const DominanceRows& e, long double divisor, RealMatrix& product) {
  const int n = e.columns;
  std::int64_t sums[kit::eigen::MaxOrder][kit::eigen::MaxOrder] = {};
  for (int s = 1; s <= e.rows; ++s) {
    const std::int32_t* row = &e(s, 1);
    for (int i = 0; i < n; ++i)
      for (int j = i; j < n; ++j) sums[i][j] += static_cast<std::int64_t>(row[i]) * row[j];
  }
  const long double square = divisor * divisor;
  for (int i = 1; i <= n; ++i)
    for (int j = i; j <= n; ++j) product(i, j) = static_cast<long double>(sums[i - 1][j - 1]) / square;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  const int N = argc > 2 ? std::atoi(argv[2]) : 10000;
  const int n = argc > 3 ? std::atoi(argv[3]) : 20;
  const int repeats = argc > 4 ? std::atoi(argv[4]) : 100;
  if ((mode != "extended" && mode != "integer" && mode != "kit") || N < 1 || n < 2 || n > 20 || repeats < 1) {
    std::fprintf(stderr, "usage: kit_floor_product extended|integer|kit [SUBJECTS [STIMULI(2..20) [REPEATS]]]\n");
    return 2;
  }
  const std::vector<std::int32_t> rows = Rows(n, N);
  const DominanceRows e{rows.data(), n, N, n};
  const long double divisor = kit::analysis::DominanceDivisor(N, n);
  std::vector<long double> scaled(rows.size());
  RealMatrix product;
  const auto start = std::chrono::steady_clock::now();
  for (int r = 0; r < repeats; ++r) {
    if (mode == "extended")
      Extended(e, divisor, scaled, product);
    else if (mode == "integer")
      Integer(e, divisor, product);
    else
      kit::analysis::ProductOfScaledDominance(e, divisor, product);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  long double checksum = 0;
  for (int i = 1; i <= n; ++i)
    for (int j = i; j <= n; ++j) checksum += product(i, j);
  std::printf("%s: %d x %d subjects x stimuli, %d times: %.3f s (checksum %.17Lg)\n", mode.c_str(), N, n, repeats,
              seconds, checksum);
  return 0;
}
