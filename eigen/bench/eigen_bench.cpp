#include <benchmark/benchmark.h>

#include "eigen/symmetric_eigen.h"
#include "eigen/tests/test_matrices.h"

namespace kit::eigen {

namespace {

// The analysis's product matrix (E^T E with a zero eigenvalue) and a general
// random symmetric matrix, solved afresh in each iteration: the solver may
// deflate its argument, so each iteration starts from a copy.
template <RealMatrix (*Make)(int, eigen_test::Rng&)>
void BM_SymmetricEigenSolve(benchmark::State& state) {
  const int n = int(state.range(0));
  eigen_test::Rng rng(77);
  const RealMatrix input = Make(n, rng);
  RealMatrix a;
  RealVector eigenvalues;
  RealMatrix eigenvectors;
  int count = 0;
  for (auto _ : state) {
    a = input;
    SymmetricEigenSolve(a, n, n, count, eigenvalues, eigenvectors);
    benchmark::DoNotOptimize(eigenvalues);
    benchmark::DoNotOptimize(eigenvectors);
    benchmark::ClobberMemory();
  }
  state.counters["eigenpairs"] = count;
}

RealMatrix Product(int n, eigen_test::Rng& rng) { return eigen_test::ProductMatrix(n, 50, rng); }

BENCHMARK_TEMPLATE(BM_SymmetricEigenSolve, Product)->Arg(8)->Arg(20)->Arg(50)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_SymmetricEigenSolve, eigen_test::RandomSymmetric)->Arg(8)->Arg(20)->Arg(50)->Unit(benchmark::kMicrosecond);

}  // namespace

}  // namespace kit::eigen
