#include "analysis/dual_scaling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "analysis/data_file.h"
#include "testing/named_cases.h"
#include "testing/test_files.h"
#include "toolkit/errors.h"

namespace kit::analysis {

namespace {

// A data file with the given responses, one line per subject.
std::string DataFile(int n, const std::vector<std::string>& subjects) {
  std::string content = "/\r\n" + std::to_string(n) + " " + std::to_string(subjects.size()) + "\r\nx\r\ny\r\n";
  for (const std::string& responses : subjects) content += "s\r\n" + responses + "\r\n";
  for (int i = 0; i < n; ++i) content += "L\r\n";
  return content;
}

std::unique_ptr<AnalysisWorkspace> Analyse(int n, const std::vector<std::string>& subjects) {
  auto w = std::make_unique<AnalysisWorkspace>();
  ReadDataContent(DataFile(n, subjects), *w);
  RecodeAndDesign(*w);
  ComputeDominance(*w);
  ComputeSolutions(*w);
  ComputeScores(*w);
  return w;
}

// The scores as the report shows them: multiplied by √λ.
long double SubjectScore(const AnalysisWorkspace& w, int s, int k) {
  return w.SubjectScores(s, k) * std::sqrt(w.Eigenvalues(k));
}
long double StimulusScore(const AnalysisWorkspace& w, int i, int k) {
  return w.StimulusScores(i, k) * std::sqrt(w.Eigenvalues(k));
}

// |a - b| <= tolerance, in extended precision.
::testing::AssertionResult Close(long double a, long double b, long double tolerance) {
  if (std::fabs(a - b) <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << static_cast<double>(a) << " and " << static_cast<double>(b)
                                       << " differ by " << static_cast<double>(std::fabs(a - b));
}

const std::vector<std::string> FourStimuli = {"1 1 1 1 1 1", "2 1 2 1 1 2", "1 2 2 2 1 1",
                                              "2 2 1 1 2 2", "1 1 2 1 2 1"};

}  // namespace

TEST(DualScaling, PairOrderDesignAndDominanceOfTheExample) {
  auto w = Analyse(3, {"1 2 1", "2 2 1"});
  const int pairs[3][2] = {{1, 2}, {1, 3}, {2, 3}};
  const int design[3][3] = {{1, -1, 0}, {1, 0, -1}, {0, 1, -1}};
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(w->Pairs(k).First, pairs[k - 1][0]);
    EXPECT_EQ(w->Pairs(k).Second, pairs[k - 1][1]);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(w->Design(k, i), design[k - 1][i - 1]) << k << "," << i;
  }
  const int dominance[2][3] = {{0, 0, 0}, {-2, 2, 0}};
  for (int s = 1; s <= 2; ++s)
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(w->Dominance(s, i), dominance[s - 1][i - 1]);
  ASSERT_EQ(w->SolutionCount, 1);
  EXPECT_TRUE(Close(w->Eigenvalues(1), 1.0L / 3, 1e-17L));
}

TEST(DualScaling, DominanceRowsOfUnanimousSubjectsAndTheirSums) {
  auto w = Analyse(5, {"1 1 1 1 1 1 1 1 1 1", "2 2 2 2 2 2 2 2 2 2", "1 2 1 2 1 2 1 2 1 2"});
  for (int i = 1; i <= 5; ++i) {
    EXPECT_EQ(w->Dominance(1, i), 4 - 2 * (i - 1));  // 4, 2, 0, -2, -4
    EXPECT_EQ(w->Dominance(2, i), -w->Dominance(1, i));
  }
  for (int s = 1; s <= 3; ++s) {
    int sum = 0;
    for (int i = 1; i <= 5; ++i) sum += w->Dominance(s, i);
    EXPECT_EQ(sum, 0) << "subject " << s;
  }
}

TEST(DualScaling, EveryCodingOfTheSecondStimulusGivesTheSameBits) {
  auto twos = Analyse(4, FourStimuli);
  for (const char* other : {"0", "-1", "7"}) {
    std::vector<std::string> recoded = FourStimuli;
    for (std::string& line : recoded)
      for (std::size_t at = line.find('2'); at != std::string::npos; at = line.find('2', at + 2))
        line.replace(at, 1, other);
    auto w = Analyse(4, recoded);
    ASSERT_EQ(w->SolutionCount, twos->SolutionCount) << other;
    for (int k = 1; k <= w->SolutionCount; ++k) {
      EXPECT_EQ(w->Eigenvalues(k), twos->Eigenvalues(k)) << other;
      for (int s = 1; s <= 5; ++s) EXPECT_EQ(w->SubjectScores(s, k), twos->SubjectScores(s, k)) << other;
      for (int i = 1; i <= 4; ++i) EXPECT_EQ(w->StimulusScores(i, k), twos->StimulusScores(i, k)) << other;
    }
  }
}

TEST(DualScaling, ScoresFollowTheClosedForms) {
  auto w = Analyse(4, FourStimuli);
  const int n = 4;
  const int N = 5;
  ASSERT_GE(w->SolutionCount, 1);
  EXPECT_LE(w->SolutionCount, n - 1);
  // The eigenvalues are those of Eᵀ E / (N n (n-1)²), the sum of which is the trace.
  long double trace = 0;
  for (int s = 1; s <= N; ++s)
    for (int i = 1; i <= n; ++i) trace += static_cast<long double>(w->Dominance(s, i)) * w->Dominance(s, i);
  trace /= static_cast<long double>(N) * n * (n - 1) * (n - 1);
  long double sum = 0;
  for (int k = 1; k <= w->SolutionCount; ++k) sum += w->Eigenvalues(k);
  EXPECT_TRUE(Close(sum, trace, 1e-17L));

  for (int k = 1; k <= w->SolutionCount; ++k) {
    // Unit eigenvector back from the stimulus scores: x_i = score_i / (√λ √n).
    long double x[5] = {};
    long double norm = 0;
    for (int i = 1; i <= n; ++i) {
      x[i] = StimulusScore(*w, i, k) / (std::sqrt(w->Eigenvalues(k)) * std::sqrt(static_cast<long double>(n)));
      norm += x[i] * x[i];
    }
    EXPECT_TRUE(Close(norm, 1.0L, 1e-17L)) << "solution " << k;
    for (int s = 1; s <= N; ++s) {
      long double expected = 0;
      for (int i = 1; i <= n; ++i) expected += w->Dominance(s, i) * x[i];
      expected /= (n - 1) * std::sqrt(static_cast<long double>(n));
      EXPECT_TRUE(Close(SubjectScore(*w, s, k), expected, 1e-17L))
          << "subject " << s << " solution " << k;
    }
  }
}

TEST(DualScaling, OppositeSubjectsGetOppositeScores) {
  auto w = Analyse(4, {"1 1 2 1 2 2", "2 2 1 2 1 1", "1 2 1 1 1 2"});
  ASSERT_GE(w->SolutionCount, 1);
  for (int k = 1; k <= w->SolutionCount; ++k)
    EXPECT_EQ(w->SubjectScores(1, k), -w->SubjectScores(2, k)) << "solution " << k;
}

TEST(DualScaling, OneStimulusIsAnInvalidOperation) {
  auto w = std::make_unique<AnalysisWorkspace>();
  ReadDataContent(DataFile(1, {"", ""}), *w);
  RecodeAndDesign(*w);
  ComputeDominance(*w);
  try {
    ComputeSolutions(*w);
    FAIL() << "no arithmetic error";
  } catch (const toolkit::ArithmeticError& error) {
    EXPECT_EQ(error.Text(), "不正な浮動小数点数演算命令.");
  }
}


namespace {

// Dominance rows of N subjects who each judge every pair of n stimuli, with
// their own random leaning so that the entries spread over -(n-1)..n-1.
std::vector<std::int32_t> RandomTournaments(int n, int N, std::mt19937_64& engine) {
  std::vector<std::int32_t> rows(static_cast<std::size_t>(N) * static_cast<std::size_t>(n), 0);
  for (int s = 0; s < N; ++s) {
    const std::uint64_t leaning = engine() % 64;  // chance in 64 that the earlier stimulus wins
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) {
        const int first = engine() % 64 < leaning ? 1 : -1;
        rows[static_cast<std::size_t>(s * n + i)] += first;
        rows[static_cast<std::size_t>(s * n + j)] -= first;
      }
  }
  return rows;
}

struct ProductCase {
  std::string name;
  int stimuli;
  int subjects;
  int spread;  // 0: tournaments; else rows of whole numbers in -spread..spread
};

class ProductOfTheScaledRows : public test_support::NamedCaseTest<ProductCase> {};

}  // namespace

// The product matrix as the plain loop forms it, one term at a time from the
// scaled rows, term + sum in the order of the subjects, against the tables and
// register sums of ProductOfScaledDominance: the same bits, at the largest
// sizes of the data file (20 x 50) and of the long format, across the blocks
// of subjects and their remainders, and for rows beyond the table of products.
TEST_P(ProductOfTheScaledRows, HasTheBitsOfThePlainLoop) {
  const ProductCase& c = GetParam();
  const int n = c.stimuli;
  const int N = c.subjects;
  std::mt19937_64 engine(0x9e0du + static_cast<unsigned>(n * 1000 + N));
  std::vector<std::int32_t> rows = RandomTournaments(n, N, engine);
  if (c.spread > 0)
    for (std::int32_t& v : rows) v = static_cast<std::int32_t>(engine() % (2 * c.spread + 1)) - c.spread;
  const DominanceRows e{rows.data(), n, N, n};
  const long double divisor = DominanceDivisor(N, n);

  eigen::RealMatrix plain;
  for (int i = 1; i <= n; ++i)
    for (int j = i; j <= n; ++j) {
      long double sum = 0;
      for (int s = 1; s <= N; ++s)
        sum = (static_cast<long double>(e(s, i)) / divisor) * (static_cast<long double>(e(s, j)) / divisor) + sum;
      plain(i, j) = sum;
      plain(j, i) = sum;
    }
  eigen::RealMatrix fast;
  ProductOfScaledDominance(e, divisor, fast);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j)
      ASSERT_EQ(fast(i, j), plain(i, j)) << "entry (" << i << ", " << j << ") differs by "
                                         << static_cast<double>(fast(i, j) - plain(i, j));
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ProductOfTheScaledRows,
    test_support::NamedCases<ProductCase>({
        {"LargestDataFile20x50", 20, 50, 0},
        {"TwentyStimuliOneSubject", 20, 1, 0},
        {"ThreeStimuliNoGroupOfFour", 3, 50, 0},
        {"SevenStimuliOneGroupAndThreeSingles", 7, 130, 0},
        {"LongFormat20x200000", 20, 200000, 0},
        {"LongFormat2x100000", 2, 100000, 0},
        {"EntriesBeyondTheTableOfProducts", 20, 1000, 40},
    }),
    test_support::CaseName);

namespace {

struct SmallSolutionStudy {
  std::string name;
  std::string file;  // in analysis/tests/data
};

class StudyWithATinyEtaSquared : public test_support::NamedCaseTest<SmallSolutionStudy> {};

}  // namespace

// Studies whose last η² lies between the solver's retention threshold
// (1e-10 max |A|) and its elimination's tolerance (1e-9 max |A - λI|): the
// null vector (1, ..., 1) of the product matrix then passes as a second null
// direction of A - λI. Each solution must still be an eigenvector of its own
// λ, orthogonal to the others and to (1, ..., 1), so that its stimulus scores
// sum to 0 and spread instead of being the constant vector scaled. The
// bounds, with u = 2^-64: a residual of 16 n u max |A| (what the solver
// leaves on any eigenvector), taken relative to λ itself; the weight of the
// null vector at most that over λ, its distance from the null vector's 0.
TEST_P(StudyWithATinyEtaSquared, EverySolutionIsAnEigenvectorOfItsOwnEtaSquared) {
  auto w = std::make_unique<AnalysisWorkspace>();
  ReadDataContent(test_support::Read(test_support::DataDir() / GetParam().file), *w);
  RecodeAndDesign(*w);
  ComputeDominance(*w);
  ComputeSolutions(*w);
  ComputeScores(*w);
  const int n = w->StimulusCount;
  const int m = w->SolutionCount;
  ASSERT_EQ(m, n - 1);
  const long double smallest = w->Eigenvalues(m);
  EXPECT_LT(smallest, 1e-10L) << "the study's last η² is tiny";

  // The product matrix from the integer dominance rows, Eᵀ E / (N n (n-1)²).
  eigen::RealMatrix a;
  long double scale = 0;
  const long double divisor = static_cast<long double>(w->SubjectCount) * n * (n - 1) * (n - 1);
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= n; ++j) {
      long double sum = 0;
      for (int s = 1; s <= w->SubjectCount; ++s)
        sum += static_cast<long double>(w->Dominance(s, i)) * w->Dominance(s, j);
      a(i, j) = sum / divisor;
      scale = std::fmax(scale, std::fabs(a(i, j)));
    }
  const long double u = 0x1p-64L;
  const long double rounding = 16.0L * n * u * scale;

  // Unit eigenvectors back from the stimulus scores (√n x_k before the √λ).
  const long double rootN = std::sqrt(static_cast<long double>(n));
  auto x = [&](int i, int k) { return w->StimulusScores(i, k) / rootN; };
  for (int k = 1; k <= m; ++k) {
    const long double lambda = w->Eigenvalues(k);
    SCOPED_TRACE("solution " + std::to_string(k) + ", η² " + std::to_string(static_cast<double>(lambda)));
    long double residual = 0, sum = 0, low = 0, high = 0;
    for (int i = 1; i <= n; ++i) {
      long double r = -lambda * x(i, k);
      for (int j = 1; j <= n; ++j) r += a(i, j) * x(j, k);
      residual = std::fmax(residual, std::fabs(r));
      sum += x(i, k);
      low = std::fmin(low, x(i, k));
      high = std::fmax(high, x(i, k));
    }
    EXPECT_LE(residual / lambda, rounding / lambda) << "residual relative to η²";
    EXPECT_LE(std::fabs(sum) / rootN, rounding / lambda) << "weight of (1, ..., 1) / √n";
    EXPECT_LT(low, 0) << "the scores spread to both sides of 0";
    EXPECT_GT(high, 0) << "the scores spread to both sides of 0";
    for (int l = 1; l <= k; ++l) {
      long double dot = 0;
      for (int i = 1; i <= n; ++i) dot += x(i, k) * x(i, l);
      // Weighted by the relative gap, as eigenvectors of distinct eigenvalues
      // are orthogonal up to about residual / gap.
      const long double gap = std::fabs(lambda - w->Eigenvalues(l)) / scale;
      const long double weight = gap > 1e-7L ? std::fmin(gap, 1.0L) : 1.0L;
      EXPECT_LE(std::fabs(dot - (k == l ? 1.0L : 0.0L)) * weight, 16.0L * n * u) << "against solution " << l;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Studies, StudyWithATinyEtaSquared,
    test_support::NamedCases<SmallSolutionStudy>({
        // 8 stimuli, 7 subjects: the seventh η² is 1.7e-11; its scores came
        // out as the constant vector scaled, 4.18e-6 for every stimulus.
        {"EightStimuliSevenSubjectsSeventhEtaSquared1em11", "tiny_eta2_8x7.txt"},
        {"TwentyStimuliNineteenSubjectsLastEtaSquared2em12", "tiny_eta2_20x19.txt"},
    }),
    test_support::CaseName);

}  // namespace kit::analysis
