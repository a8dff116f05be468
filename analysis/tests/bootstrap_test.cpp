#include "analysis/bootstrap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "analysis/analysis_run.h"
#include "analysis/data_file.h"
#include "analysis/report.h"
#include "analysis/scores_csv.h"
#include "testing/named_cases.h"
#include "testing/test_files.h"
#include "toolkit/csv.h"

namespace kit::analysis {

namespace {

using namespace test_support;

// A data file of n stimuli with one line of responses per subject.
std::string DataFile(int n, const std::vector<std::string>& subjects) {
  std::string content = "/\r\n" + std::to_string(n) + " " + std::to_string(subjects.size()) + "\r\nx\r\ny\r\n";
  for (const std::string& responses : subjects) content += "s\r\n" + responses + "\r\n";
  for (int i = 0; i < n; ++i) content += "L" + std::to_string(i + 1) + "\r\n";
  return content;
}

// The workspace of a completed run, the report written and thrown away, so
// the stimulus scores are multiplied as the report and the plot have them.
std::unique_ptr<AnalysisWorkspace> CompletedRun(const std::string& content) {
  TempDir dir;
  Write(dir.path() / "data.txt", content);
  auto w = std::make_unique<AnalysisWorkspace>();
  RunAnalysis(*w, toolkit::FileSpec::Named(dir / "data.txt"), toolkit::FileSpec::Named(dir / "report.txt"),
              ReportStyle{});
  return w;
}

std::unique_ptr<AnalysisWorkspace> CompletedRunOfFile(const std::filesystem::path& file) {
  return CompletedRun(Read(file));
}

::testing::AssertionResult Near(long double actual, long double expected, long double tolerance) {
  if (std::fabs(actual - expected) <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "actual " << static_cast<double>(actual) << ", expected "
                                       << static_cast<double>(expected) << ", difference "
                                       << static_cast<double>(actual - expected) << " beyond "
                                       << static_cast<double>(tolerance);
}

// Three stimuli, five subjects with five different orders: two dimensions.
// Pairs (1,2), (1,3), (2,3); 1 prefers the first of the pair.
const std::vector<std::string> FiveOrders = {"1 1 1", "2 2 2", "1 2 2", "2 1 1", "1 1 2"};

}  // namespace

// --- the replicate's dual scaling is the study's ---

struct StudyFile {
  const char* name;
  const char* path;  // from the source folder
};

class ReplicateOfEverySubject : public NamedCaseTest<StudyFile> {};

// Drawing every subject once, in order, gives the study's dominance rows, and
// the same steps give the same bits as the report's run.
TEST_P(ReplicateOfEverySubject, ReproducesTheStudysEtaSquaredAndScoresBitForBit) {
  auto w = CompletedRunOfFile(SourceDir() / GetParam().path);
  const Configuration study = StudyConfiguration(*w);
  ASSERT_GT(study.solutionCount, 0);
  DualScalingScratch scratch;
  const Configuration replicate = DualScalingOf(SubjectRowsOf(*w).Rows(), scratch);
  ASSERT_EQ(replicate.solutionCount, study.solutionCount);
  for (int k = 1; k <= study.solutionCount; ++k)
    EXPECT_EQ(replicate.eta2[k - 1], study.eta2[k - 1]) << "solution " << k;
  for (int i = 1; i <= study.stimulusCount; ++i)
    for (int k = 1; k <= study.solutionCount; ++k)
      EXPECT_EQ(replicate.Score(i, k), study.Score(i, k)) << "stimulus " << i << ", solution " << k;
}

INSTANTIATE_TEST_SUITE_P(Studies, ReplicateOfEverySubject,
                         NamedCases<StudyFile>({{"SampleStudy", "samples/fruits.txt"},
                                                {"Largest20x50", "analysis/tests/data/max_20x50.txt"},
                                                {"Example3x2", "analysis/tests/data/example_3x2.txt"},
                                                {"TinyLastEtaSquared8x7", "analysis/tests/data/tiny_eta2_8x7.txt"}}),
                         CaseName);

// A study whose seventh η² (1.7e-11) lies where the solver's elimination
// also takes the product matrix's null vector (1, ..., 1) for a null direction
// of A - λI: its stimulus scores in the scores CSV and in a replicate's dual
// scaling spread to both sides of 0 and sum to 0, instead of being the
// constant vector scaled (4.18e-6 for every stimulus). Up to 1e-6 of their
// size: the rounding of the product matrix, 2^-64 max |A| in each entry,
// moves the vector of an eigenvalue 3e-10 max |A| from the null vector's 0
// by about n 2^-64 max |A| / λ, some 1e-9.
TEST(TinyEtaSquared, TheLastSolutionsScoresSpreadAndSumToZeroInTheScoresCsvAndAReplicate) {
  auto w = CompletedRunOfFile(SourceDir() / "analysis/tests/data/tiny_eta2_8x7.txt");
  const int n = w->StimulusCount;
  const int m = w->SolutionCount;
  ASSERT_EQ(m, 7);
  auto expectSpreadSummingToZero = [](const std::vector<long double>& scores, const std::string& where) {
    long double sum = 0, largest = 0, low = 0, high = 0;
    for (long double score : scores) {
      sum += score;
      largest = std::max(largest, std::fabs(score));
      low = std::min(low, score);
      high = std::max(high, score);
    }
    EXPECT_LE(std::fabs(sum), 1e-6L * largest) << where;
    EXPECT_LT(low, 0) << where;
    EXPECT_GT(high, 0) << where;
  };

  const toolkit::CsvTable table = toolkit::ReadCsv(ScoresCsv(*w));
  std::vector<long double> fromCsv;
  for (const toolkit::CsvRow& row : table.rows)
    if (row.fields.at(0) == "stimulus") fromCsv.push_back(std::stold(row.fields.at(7 + m)));
  ASSERT_EQ(fromCsv.size(), static_cast<std::size_t>(n));
  expectSpreadSummingToZero(fromCsv, "scores CSV, dimension 7");

  DualScalingScratch scratch;
  const Configuration replicate = DualScalingOf(SubjectRowsOf(*w).Rows(), scratch);
  ASSERT_EQ(replicate.solutionCount, m);
  std::vector<long double> fromReplicate;
  for (int i = 1; i <= n; ++i) fromReplicate.push_back(replicate.Score(i, m));
  expectSpreadSummingToZero(fromReplicate, "a replicate of every subject, dimension 7");
}

// --- the index draw ---

// Pinned: a change of the draw (say to std::uniform_int_distribution) changes
// every replicate of every seed.
TEST(BootstrapDraw, GivesTheSameIndicesOnEveryBuild) {
  std::mt19937_64 engine(1);
  std::vector<std::uint64_t> twelve;
  for (int i = 0; i < 12; ++i) twelve.push_back(UniformIndex(engine, 12));
  EXPECT_EQ(twelve, (std::vector<std::uint64_t>{8, 6, 6, 6, 0, 9, 8, 9, 8, 4, 8, 11}));

  // 2^63 + 1 rejects almost half the engine's outputs: the first five here.
  std::mt19937_64 again(1);
  std::vector<std::uint64_t> large;
  for (int i = 0; i < 3; ++i) large.push_back(UniformIndex(again, (std::uint64_t{1} << 63) + 1));
  EXPECT_EQ(large, (std::vector<std::uint64_t>{7588216632478230600u, 1288452476385911039u, 2494575675009433615u}));
}

// --- standard errors and percentiles against the plain definition ---

namespace {

// One replicate computed the long way: its subjects drawn by the rejection
// rule written out again, their responses analysed as a data file of their
// own, the scores aligned by the closed-form 2 x 2 (or 1 x 1) Procrustes.
struct PlainReplicate {
  std::vector<long double> eta2;    // K, zero beyond the replicate's own
  std::vector<long double> scores;  // stimulus i, dimension d at (i-1) K + (d-1)
};

std::vector<PlainReplicate> PlainReplicates(const std::vector<std::string>& subjects, int n, std::uint64_t seed,
                                            int count, const Configuration& study) {
  const int K = study.solutionCount;
  const auto N = static_cast<std::uint64_t>(subjects.size());
  std::mt19937_64 engine(seed);
  std::vector<PlainReplicate> replicates;
  for (int b = 0; b < count; ++b) {
    std::vector<std::string> drawn;
    for (std::uint64_t s = 0; s < N; ++s) {
      std::uint64_t x = engine();
      while (x < (std::uint64_t{0} - N) % N) x = engine();
      drawn.push_back(subjects[x % N]);
    }
    auto w = CompletedRun(DataFile(n, drawn));
    const int m = w->SolutionCount;
    const int k = std::min(K, m);
    // M = Xᵀ Y over the first k dimensions.
    long double M[2][2] = {};
    for (int a = 0; a < k; ++a)
      for (int c = 0; c < k; ++c)
        for (int i = 1; i <= n; ++i) M[a][c] += w->StimulusScores(i, a + 1) * study.Score(i, c + 1);
    long double R[2][2] = {{1, 0}, {0, 1}};
    if (k == 1) {
      R[0][0] = M[0][0] < 0 ? -1 : 1;
    } else if (k == 2) {
      // The best rotation [[c -s] [s c]] and the best reflection [[c s] [s -c]]; the larger fit wins.
      const long double rotation = std::hypot(M[0][0] + M[1][1], M[1][0] - M[0][1]);
      const long double reflection = std::hypot(M[0][0] - M[1][1], M[1][0] + M[0][1]);
      if (rotation >= reflection) {
        const long double c = (M[0][0] + M[1][1]) / rotation, s = (M[1][0] - M[0][1]) / rotation;
        R[0][0] = c, R[0][1] = -s, R[1][0] = s, R[1][1] = c;
      } else {
        const long double c = (M[0][0] - M[1][1]) / reflection, s = (M[1][0] + M[0][1]) / reflection;
        R[0][0] = c, R[0][1] = s, R[1][0] = s, R[1][1] = -c;
      }
    }
    PlainReplicate r;
    for (int d = 1; d <= K; ++d) r.eta2.push_back(d <= m ? w->Eigenvalues(d) : 0);
    for (int i = 1; i <= n; ++i)
      for (int d = 0; d < K; ++d) {
        long double sum = 0;
        if (d < k)
          for (int a = 0; a < k; ++a) sum += w->StimulusScores(i, a + 1) * R[a][d];
        r.scores.push_back(sum);
      }
    replicates.push_back(r);
  }
  return replicates;
}

struct PlainEstimate {
  long double se;
  long double low;
  long double high;
};

PlainEstimate PlainSpread(std::vector<long double> values) {
  const auto m = static_cast<long double>(values.size());
  long double mean = 0;
  for (long double v : values) mean += v / m;
  long double squares = 0;
  for (long double v : values) squares += (v - mean) * (v - mean);
  std::sort(values.begin(), values.end());
  auto quantile = [&](long double p) {  // R's type 7
    const long double h = (m - 1) * p;
    const auto j = static_cast<std::size_t>(h);
    return j + 1 < values.size() ? values[j] + (h - j) * (values[j + 1] - values[j]) : values[j];
  };
  return {std::sqrt(squares / (m - 1)), quantile(0.025L), quantile(0.975L)};
}

}  // namespace

TEST(Bootstrap, StandardErrorsAndPercentilesAgreeWithAPlainComputationOfAFewReplicates) {
  auto w = CompletedRun(DataFile(3, FiveOrders));
  const Configuration study = StudyConfiguration(*w);
  ASSERT_EQ(study.solutionCount, 2);
  const int K = 2;
  for (std::uint64_t seed : {1u, 7u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const BootstrapRun run = RunBootstrap(SubjectRowsOf(*w), study, {.replicates = 6, .seed = seed, .threads = 2});
    ASSERT_EQ(run.FailedCount(), 0);
    const BootstrapSummary summary = Summarise(run);
    const std::vector<PlainReplicate> plain = PlainReplicates(FiveOrders, 3, seed, 6, study);

    auto compare = [&](const BootstrapEstimate& actual, long double studyValue, std::vector<long double> values,
                       const std::string& what) {
      SCOPED_TRACE(what);
      const PlainEstimate expected = PlainSpread(std::move(values));
      EXPECT_EQ(actual.estimate, studyValue);
      EXPECT_TRUE(Near(actual.standardError, expected.se, 1e-14L));
      EXPECT_TRUE(Near(actual.low, expected.low, 1e-14L));
      EXPECT_TRUE(Near(actual.high, expected.high, 1e-14L));
    };
    for (int d = 1; d <= K; ++d) {
      std::vector<long double> values;
      for (const PlainReplicate& r : plain) values.push_back(r.eta2[d - 1]);
      compare(summary.solutions[d - 1], study.eta2[d - 1], values, "eta2 of solution " + std::to_string(d));
    }
    for (int i = 1; i <= 3; ++i)
      for (int d = 1; d <= K; ++d) {
        std::vector<long double> values;
        for (const PlainReplicate& r : plain) values.push_back(r.scores[(i - 1) * K + (d - 1)]);
        compare(summary.stimuli[(i - 1) * K + (d - 1)], study.Score(i, d), values,
                "stimulus " + std::to_string(i) + ", dimension " + std::to_string(d));
      }
  }
}

TEST(Bootstrap, SubjectsWhoAllAnswerAlikeGiveZeroStandardErrors) {
  auto w = CompletedRun(DataFile(4, {"1 1 2 1 2 2", "1 1 2 1 2 2", "1 1 2 1 2 2", "1 1 2 1 2 2"}));
  const Configuration study = StudyConfiguration(*w);
  ASSERT_EQ(study.solutionCount, 1);
  const BootstrapRun run = RunBootstrap(SubjectRowsOf(*w), study, {.replicates = 100, .seed = 3, .threads = 2});
  EXPECT_EQ(run.FailedCount(), 0) << "a draw of identical subjects keeps its one solution";
  const BootstrapSummary summary = Summarise(run);
  std::vector<BootstrapEstimate> all = summary.solutions;
  all.insert(all.end(), summary.stimuli.begin(), summary.stimuli.end());
  for (const BootstrapEstimate& e : all) {
    EXPECT_EQ(e.standardError, 0.0L);
    EXPECT_EQ(e.low, static_cast<long double>(static_cast<double>(e.estimate)));
    EXPECT_EQ(e.high, e.low);
  }
}

// Subject 1 has an order, subjects 2 and 3 answer in a circle (every dominance
// row zero): a replicate that draws no subject 1 keeps no solution.
TEST(Bootstrap, AReplicateOfCircularSubjectsOnlyIsCountedAsFailedAndLeftOut) {
  const std::vector<std::string> subjects = {"1 1 1", "1 2 1", "2 1 2"};
  auto w = CompletedRun(DataFile(3, subjects));
  const Configuration study = StudyConfiguration(*w);
  ASSERT_EQ(study.solutionCount, 1);
  const int B = 100;
  const BootstrapRun run = RunBootstrap(SubjectRowsOf(*w), study, {.replicates = B, .seed = 5, .threads = 2});

  std::mt19937_64 engine(5);
  std::vector<int> expectedFailures;
  std::vector<long double> eta2;  // of the others: r copies of (2, 0, -2) among 3 give η² = 8r / 36
  for (int b = 0; b < B; ++b) {
    int r = 0;
    for (int s = 0; s < 3; ++s) r += UniformIndex(engine, 3) == 0;
    if (r == 0) expectedFailures.push_back(b);
    else eta2.push_back(8.0L * r / 36);
  }
  ASSERT_FALSE(expectedFailures.empty()) << "the seed should give at least one failure";
  std::vector<int> failures;
  for (int b = 0; b < B; ++b)
    if (run.Failed(b)) {
      failures.push_back(b);
      EXPECT_EQ(run.failures[b], KeepsNoSolution) << "replicate " << b + 1;
    }
  EXPECT_EQ(failures, expectedFailures);
  EXPECT_EQ(run.FailedCount(), static_cast<int>(expectedFailures.size()));
  const BootstrapSummary summary = Summarise(run);
  EXPECT_TRUE(Near(summary.solutions[0].standardError, PlainSpread(eta2).se, 1e-15L));
}

// --- alignment ---

struct AlignmentCase {
  const char* name;
  std::vector<int> order;    // replicate dimension d is study dimension order[d-1]
  std::vector<int> signs;    // times this sign
  double rotateFirstTwo;     // then dimensions 1 and 2 turned by this angle (radians)
};

class AlignmentOfTheStudy : public NamedCaseTest<AlignmentCase> {};

// The sample study's configuration, its dimensions reordered, flipped and
// turned, comes back as the study (in the replicate's first k dimensions).
TEST_P(AlignmentOfTheStudy, GivesTheStudyBack) {
  const AlignmentCase& c = GetParam();
  auto w = CompletedRunOfFile(SourceDir() / "samples/fruits.txt");
  const Configuration study = StudyConfiguration(*w);
  const int n = study.stimulusCount;
  const int k = static_cast<int>(c.order.size());
  ASSERT_LE(k, study.solutionCount);
  Configuration replicate;
  replicate.stimulusCount = n;
  replicate.solutionCount = k;
  for (int d = 1; d <= k; ++d) replicate.eta2.push_back(study.eta2[c.order[d - 1] - 1]);
  for (int i = 1; i <= n; ++i) {
    std::vector<long double> row;
    for (int d = 1; d <= k; ++d) row.push_back(c.signs[d - 1] * study.Score(i, c.order[d - 1]));
    const long double cs = std::cos(static_cast<long double>(c.rotateFirstTwo));
    const long double sn = std::sin(static_cast<long double>(c.rotateFirstTwo));
    const long double x = row[0], y = row[1];
    row[0] = cs * x - sn * y;
    row[1] = sn * x + cs * y;
    replicate.scores.insert(replicate.scores.end(), row.begin(), row.end());
  }
  const std::vector<long double> aligned = AlignedScores(replicate, study);
  ASSERT_EQ(aligned.size(), static_cast<std::size_t>(n * k));
  for (int i = 1; i <= n; ++i)
    for (int d = 1; d <= k; ++d)
      EXPECT_TRUE(Near(aligned[(i - 1) * k + (d - 1)], study.Score(i, d), 1e-16L))
          << "stimulus " << i << ", dimension " << d;
}

INSTANTIATE_TEST_SUITE_P(
    DimensionsOfTheSampleStudy, AlignmentOfTheStudy,
    NamedCases<AlignmentCase>({
        {"Unchanged", {1, 2, 3, 4, 5, 6, 7}, {1, 1, 1, 1, 1, 1, 1}, 0},
        {"FlippedAndSwapped", {2, 1, 4, 3, 7, 5, 6}, {-1, 1, -1, -1, 1, -1, 1}, 0},
        {"EveryDimensionFlipped", {1, 2, 3, 4, 5, 6, 7}, {-1, -1, -1, -1, -1, -1, -1}, 0},
        {"SwappedAndTurned", {2, 1, 3, 4, 5, 6, 7}, {1, -1, 1, 1, 1, 1, 1}, 0.5},
        {"FewerDimensionsFlippedAndSwapped", {3, 1, 2}, {1, -1, -1}, 0},
    }),
    CaseName);

TEST(ProcrustesRotation, IsOrthogonalAlsoForASingularCrossProduct) {
  // M of rank 1 and the zero matrix: a singular value 0 leaves part of U to
  // be chosen, but R must stay a rotation or reflection.
  const std::vector<std::vector<long double>> crossProducts = {
      {2, 1, 0, 4, 2, 0, 0, 0, 0},
      {0, 0, 0, 0, 0, 0, 0, 0, 0},
      {0, 0, 3, 0, 1, 0, 0, 0, 0},
  };
  for (const auto& m : crossProducts) {
    const std::vector<long double> r = ProcrustesRotation(m, 3);
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) {
        long double dot = 0;
        for (int j = 0; j < 3; ++j) dot += r[j * 3 + a] * r[j * 3 + b];
        EXPECT_TRUE(Near(dot, a == b ? 1 : 0, 1e-17L)) << "RᵀR at " << a << "," << b;
      }
  }
}

// --- reproducibility ---

TEST(Bootstrap, TheSameSeedGivesTheSameBytesOnAnyNumberOfThreads) {
  auto w = CompletedRunOfFile(SourceDir() / "samples/fruits.txt");
  const Configuration study = StudyConfiguration(*w);
  const SubjectRows rows = SubjectRowsOf(*w);
  const std::vector<std::string> labels = StimulusLabelsUtf8(*w);
  auto csv = [&](std::uint64_t seed, int threads) {
    return BootstrapCsv(Summarise(RunBootstrap(rows, study, {.replicates = 200, .seed = seed, .threads = threads})),
                        labels);
  };
  const std::string one = csv(1, 1);
  EXPECT_EQ(csv(1, 2), one);
  EXPECT_EQ(csv(1, 3), one);
  EXPECT_EQ(csv(1, 2), one) << "again";
  EXPECT_NE(csv(2, 2), one) << "another seed";
}

// --- percentiles, ellipses and the table ---

struct PercentileCase {
  const char* name;
  std::vector<double> sorted;
  double p;
  double expected;  // R: quantile(x, p, type = 7)
};

class PercentileType7 : public NamedCaseTest<PercentileCase> {};

TEST_P(PercentileType7, AsR) {
  EXPECT_TRUE(Near(Percentile(GetParam().sorted, GetParam().p), GetParam().expected, 1e-15L));
}

INSTANTIATE_TEST_SUITE_P(Values, PercentileType7,
                         NamedCases<PercentileCase>({
                             {"LowOfFour", {1, 2, 3, 4}, 0.025, 1.075},
                             {"HighOfFour", {1, 2, 3, 4}, 0.975, 3.925},
                             {"MedianOfFive", {1, 2, 3, 4, 10}, 0.5, 3},
                             {"LowOfNoughtToAHundred",
                              [] {
                                std::vector<double> v;
                                for (int i = 0; i <= 100; ++i) v.push_back(i);
                                return v;
                              }(),
                              0.025, 2.5},
                             {"One", {7}, 0.975, 7},
                             {"WholeRange", {1, 2, 3}, 1, 3},
                         }),
                         CaseName);

struct EllipseCase {
  const char* name;
  std::vector<std::pair<double, double>> points;  // the replicates' aligned points
  long double varianceX, covariance, varianceY;
  long double semiMajor, semiMinor, angle;
};

class EllipseOfAStimulus : public NamedCaseTest<EllipseCase> {};

TEST_P(EllipseOfAStimulus, HasTheCovarianceAxesAndAngle) {
  const EllipseCase& c = GetParam();
  BootstrapRun run;
  run.study = {.stimulusCount = 1, .solutionCount = 2, .eta2 = {0.5L, 0.25L}, .scores = {0.75L, -0.5L}};
  run.replicates = static_cast<int>(c.points.size()) + 1;
  run.failures.assign(run.replicates, std::string());
  run.failures.back() = KeepsNoSolution;  // its values must not count
  run.values.assign(run.QuantityCount() * run.replicates, 1e6);
  for (int b = 0; b + 1 < run.replicates; ++b) {
    run.values[2 * run.replicates + b] = c.points[b].first;
    run.values[3 * run.replicates + b] = c.points[b].second;
  }
  const std::vector<ConfidenceEllipse> ellipses = ConfidenceEllipses(run, 1, 2);
  ASSERT_EQ(ellipses.size(), 1u);
  const ConfidenceEllipse& e = ellipses[0];
  EXPECT_EQ(e.centreX, 0.75L);
  EXPECT_EQ(e.centreY, -0.5L);
  EXPECT_TRUE(Near(e.varianceX, c.varianceX, 1e-15L));
  EXPECT_TRUE(Near(e.covariance, c.covariance, 1e-15L));
  EXPECT_TRUE(Near(e.varianceY, c.varianceY, 1e-15L));
  EXPECT_TRUE(Near(e.semiMajor, c.semiMajor, 1e-15L));
  EXPECT_TRUE(Near(e.semiMinor, c.semiMinor, 1e-15L));
  EXPECT_TRUE(Near(e.angle, c.angle, 1e-15L));
  EXPECT_TRUE(ConfidenceEllipses(run, 1, 3).empty()) << "a dimension the study does not keep";
  EXPECT_TRUE(ConfidenceEllipses(run, 2, 2).empty()) << "one dimension twice";
}

const long double Radius = std::sqrt(ChiSquare2Df95);

INSTANTIATE_TEST_SUITE_P(
    Points, EllipseOfAStimulus,
    NamedCases<EllipseCase>({
        // Variances 2/3 and 8/3 (divisor 3 for four points), axes along the dimensions.
        {"WiderUpThanAcross", {{1, 0}, {-1, 0}, {0, 2}, {0, -2}}, 2.0L / 3, 0, 8.0L / 3,
         Radius * std::sqrt(8.0L / 3), Radius * std::sqrt(2.0L / 3), std::numbers::pi_v<long double> / 2},
        {"WiderAcrossThanUp", {{2, 0}, {-2, 0}, {0, 1}, {0, -1}}, 8.0L / 3, 0, 2.0L / 3,
         Radius * std::sqrt(8.0L / 3), Radius * std::sqrt(2.0L / 3), 0},
        // On the line y = x: variance 1 each, covariance 1; a flat ellipse at 45 degrees.
        {"OnTheDiagonal", {{-1, -1}, {0, 0}, {1, 1}}, 1, 1, 1, Radius * std::sqrt(2.0L), 0,
         std::numbers::pi_v<long double> / 4},
        {"OnTheOtherDiagonal", {{-1, 1}, {0, 0}, {1, -1}}, 1, -1, 1, Radius * std::sqrt(2.0L), 0,
         -std::numbers::pi_v<long double> / 4},
    }),
    CaseName);

TEST(BootstrapCsv, HasOneRowPerSolutionAndPerStimulusAndDimension) {
  BootstrapSummary summary;
  summary.solutions = {{0.5L, 0.125L, 0.25L, 0.75L}, {0.25L, 0.0625L, 0.1L, 0.4L}};
  summary.stimuli = {{1, 0.5L, 0, 2}, {-1, 0.5L, -2, 0},        //
                     {0.1L, 0.01L, 0.05L, 0.2L}, {-0.1L, 0.01L, -0.2L, -0.05L}};
  EXPECT_EQ(BootstrapCsv(summary, {"林檎", "a, \"b\""}),
            "kind,number,label,dim,estimate,se,ci_low,ci_high\n"
            "solution,1,,1,0.5,0.125,0.25,0.75\n"
            "solution,2,,2,0.25,0.0625,0.1,0.4\n"
            "stimulus,1,林檎,1,1,0.5,0,2\n"
            "stimulus,1,林檎,2,-1,0.5,-2,0\n"
            "stimulus,2,\"a, \"\"b\"\"\",1,0.1,0.01,0.05,0.2\n"
            "stimulus,2,\"a, \"\"b\"\"\",2,-0.1,0.01,-0.2,-0.05\n");
}

}  // namespace kit::analysis
