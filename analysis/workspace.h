#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "eigen/real_matrix.h"

namespace kit::analysis {

// The one store of the analysis: counts and labels read from the data file, and
// every matrix of the analysis with its results, indexed from 1; a run uses the
// leading part given by the counts. The stores over the stimuli and the pairs
// are fixed arrays sized for the limits. The stores indexed by the subject
// have a row count of their own: MaxSubjects rows when the workspace is made,
// enough for any data file, and as many as the study has subjects after the
// long format is read, whose number of subjects has no limit; then their rows
// are as wide as the study needs (n stimuli, p pairs), and a response takes a
// byte, so that a subject costs what its judgements and scores need.

constexpr int MaxStimuli = 20;
constexpr int MaxSubjects = 50;  // of the data file
constexpr int MaxPairs = MaxStimuli * (MaxStimuli - 1) / 2;  // 190
static_assert(MaxStimuli <= eigen::MaxOrder);

// Up to two bytes exactly as read from the data file (one Shift-JIS character).
struct ShortLabel {
  std::int32_t length = 0;
  std::array<char, 2> bytes{};

  // The bytes in use, the first `length` of `bytes`.
  std::string_view Bytes() const { return {bytes.data(), static_cast<std::size_t>(length)}; }

  // The first two bytes of a Shift-JIS label, ending between characters: a
  // second byte that starts a double-byte character is left out.
  static ShortLabel Cut(std::string_view shiftJis) {
    auto isLeadByte = [](char byte) {
      const auto value = static_cast<unsigned char>(byte);
      return (value >= 0x81 && value <= 0x9F) || (value >= 0xE0 && value <= 0xFC);
    };
    ShortLabel label;
    label.length = static_cast<std::int32_t>(shiftJis.size() < 2 ? shiftJis.size() : 2);
    if (label.length == 2 && !isLeadByte(shiftJis[0]) && isLeadByte(shiftJis[1])) label.length = 1;
    for (std::size_t at = 0; at < static_cast<std::size_t>(label.length); ++at) label.bytes[at] = shiftJis[at];
    return label;
  }
};

// Responses(s, k): a code per subject and pair, in rows of Columns() codes.
// The store is of one of two kinds. The data file's (as made): codes of 32
// bits, any value as read, in MaxSubjects rows of MaxPairs. The long format's
// (TakeBytes): a byte a code, in rows of p, its codes 1 and 2 for the stimulus
// chosen and Tie for a tie; recoded, +1, -1 and 0 fit the same byte.
class ResponseRows {
 public:
  static constexpr std::int32_t Tie = 0;  // a tie, in the long format's store

  explicit ResponseRows(int rows)
      : wide_(static_cast<std::size_t>(rows) * MaxPairs), rows_(rows), columns_(MaxPairs) {}

  // The long format's store, taken over: `rows` rows of `columns` codes, one
  // after another; what the store held is gone.
  void TakeBytes(std::vector<std::int8_t> codes, int rows, int columns) {
    assert(codes.size() == static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns));
    narrow_ = std::move(codes);
    wide_ = {};
    rows_ = rows;
    columns_ = columns;
    bytes_ = true;
  }

  int Rows() const { return rows_; }
  int Columns() const { return columns_; }
  // The long format's store, whose code Tie is a tie; in the data file's, 0
  // is a code like any other but 1.
  bool HoldsTies() const { return bytes_; }

  std::int32_t operator()(int s, int k) const {
    const std::size_t at = Place(s, k);
    return bytes_ ? narrow_[at] : wide_[at];
  }
  void Set(int s, int k, std::int32_t code) {
    const std::size_t at = Place(s, k);
    if (bytes_) {
      assert(code >= -128 && code <= 127);
      narrow_[at] = static_cast<std::int8_t>(code);
    } else {
      wide_[at] = code;
    }
  }

 private:
  std::size_t Place(int s, int k) const {
    assert(s >= 1 && s <= rows_ && k >= 1 && k <= columns_);
    return static_cast<std::size_t>(s - 1) * static_cast<std::size_t>(columns_) + static_cast<std::size_t>(k - 1);
  }

  std::vector<std::int32_t> wide_;
  std::vector<std::int8_t> narrow_;
  int rows_ = 0;
  int columns_ = 0;
  bool bytes_ = false;
};

// The two stimuli of one paired comparison; First is the smaller.
struct StimulusPair {
  std::int32_t First = 0;
  std::int32_t Second = 0;
};

// What the members hold after each step of a run (RunAnalysis, steps in this
// order), with n = StimulusCount, N = SubjectCount, p = PairCount,
// m = SolutionCount, E = Dominance, x_k the unit eigenvector of λ_k and
// ρ_k = √λ_k. A member keeps its value until a later row names it again;
// before its first row it is 0 (a workspace is all zero when made and is never
// cleared: one run per workspace). Steps that change a member in place give it
// a new meaning.
//
// step                     member                 holds afterwards
// ReadDataFile             StimulusCount          n, 1..20
//                          SubjectCount           N, 1..50
//                          PairCount              p = n(n-1)/2
//                          Responses(s, k)        the code as read, any 32-bit value; the response block shows it
//                          SubjectLabels(s),      up to 2 bytes as read
//                          StimulusLabels(i)
// ReadLongFormat           (the subject stores)   sized for N rows of n columns, all zero (SizeForSubjects)
//   (instead of            StimulusCount          n, 2..20
//   ReadDataFile)          SubjectCount           N, 1 or more
//                          PairCount              p = n(n-1)/2
//                          Responses(s, k)        1 when the pair's first stimulus was chosen, 2 for its second,
//                                                 0 (ResponseRows::Tie) for a tie; a byte each, rows of p
//                          SubjectLabels(s),      the label in Shift-JIS, cut to 2 bytes before a split character
//                          StimulusLabels(i)
// RecodeAndDesign          Responses(s, k)        +1 for a code of 1 (first stimulus preferred), 0 for a tie in the
//                                                 long format's store, -1 for any other
//                          Pairs(k)               (i, j), i < j: (1,2), (1,3), ..., (1,n), (2,3), ..., (n-1,n)
//                          Design(k, i)           +1 at Pairs(k).First, -1 at Pairs(k).Second, 0 elsewhere
// ComputeDominance         Dominance(s, i)        E[s][i] = wins - losses, in -(n-1)..n-1; every row sums to 0
// ComputeSolutions         ProductMatrix(i, j)    (Eᵀ E)(i, j) / (N n (n-1)²), summed over s from the scaled entries
//                                                 E[s][i] / √(n(n-1) N(n-1)) (ScaledEntries); then deflated by the
//                                                 solver when it found close eigenvalues: read it no further
//                          SolutionCount          m, the eigenvalues kept; m <= n - 1 and m <= N
//                          Eigenvalues(k)         λ_k = η² of solution k, non-increasing, k = 1..m; 0 for k = m+1..n
//                                                 (not written at all when the product matrix is negligible)
//                          Eigenvectors(i, k)     x_k[i], a unit column for k = 1..m
// ComputeScores            Eigenvectors(i, k)     √(N n (n-1)) x_k[i], no longer of unit length
//                          SubjectScores(s, k)    (Σ_i E[s][i] x_k[i]) / ((n-1) √n ρ_k)   normed, Σ_s of squares N
//                          StimulusScores(i, k)   √n x_k[i]                               normed, Σ_i of squares n
// WriteSubjectScoreBlock   SubjectScores(s, k)    (Σ_i E[s][i] x_k[i]) / ((n-1) √n)       times ρ_k, as printed
// WriteStimulusScoreBlock  StimulusScores(i, k)   √λ_k √n x_k[i]                          times ρ_k, as printed
//
// After a completed run, the plot and anything else that shows the solution
// read the last two rows (columns 1..m only), λ_k from Eigenvalues (not its
// root) and the labels; Eigenvectors is not the unit eigenvector any more.
// A failed run keeps what the steps before the failure wrote; a failure inside
// a score block leaves that block's scores partly multiplied, so the scores
// are not read after a failed run.
struct AnalysisWorkspace {
  // Reals over the subjects: a row per subject, a column per stimulus or
  // solution (m <= n).
  using SubjectReals = toolkit::OneBasedRows<long double, MaxStimuli>;

  // Responses(s, k): subject s on pair k, as read, then recoded to +1 / -1
  // (0 for a tie).
  ResponseRows Responses{MaxSubjects};
  // Design(k, i): +1 when i is Pairs(k).First, -1 when it is Pairs(k).Second.
  toolkit::OneBasedMatrix<std::int32_t, MaxPairs, MaxStimuli> Design;
  // Dominance = Responses x Design (subjects x stimuli).
  toolkit::OneBasedRows<std::int32_t, MaxStimuli> Dominance{MaxSubjects};
  toolkit::OneBasedArray<StimulusPair, MaxPairs> Pairs;
  // The scaled dominance E / √(n(n-1) N(n-1)) has no store of its own: an
  // entry of E is one of 2n - 1 whole numbers, whose quotients are formed
  // once where they are needed (ScaledEntries, dual_scaling.h).
  eigen::RealMatrix ProductMatrix;            // stimuli x stimuli; the eigen solver may deflate it
  eigen::RealMatrix Eigenvectors;             // column k: solution k over the stimuli
  eigen::RealMatrix StimulusScores;           // (stimulus, solution)
  SubjectReals SubjectScores{MaxSubjects};    // (subject, solution)
  eigen::RealVector Eigenvalues;              // eta squared of each solution
  std::int32_t PairCount = 0;
  std::int32_t StimulusCount = 0;
  std::int32_t SubjectCount = 0;
  std::int32_t SolutionCount = 0;
  toolkit::OneBasedArray<ShortLabel, MaxStimuli> StimulusLabels;
  toolkit::OneBasedList<ShortLabel> SubjectLabels{MaxSubjects};

  // Rows 1..subjects of `stimuli` columns in Dominance and SubjectScores, and
  // rows 1..subjects of SubjectLabels, all zero; what they held is gone.
  // Responses, whose rows the long format's reader fills as it reads, is taken
  // from it whole (ResponseRows::TakeBytes). The other members stay as they are.
  void SizeForSubjects(int subjects, int stimuli) {
    Dominance.Resize(subjects, stimuli);
    SubjectScores.Resize(subjects, stimuli);
    SubjectLabels.Resize(subjects);
  }
};

}  // namespace kit::analysis
