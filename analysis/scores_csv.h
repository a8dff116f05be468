#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/data_file.h"
#include "analysis/study_labels.h"
#include "analysis/workspace.h"
#include "toolkit/text_file.h"

namespace kit::analysis {

// The results of a completed run as one table for R, Python or a spreadsheet:
// UTF-8, RFC 4180, LF line ends, no byte-order mark. Header
//   kind,number,label,eta2,percent,cumulative_percent,circular_triads,kendall_zeta,dim1,...,dimK
// then one row per kept solution, per stimulus and per subject; a cell that
// does not apply is empty. A stimulus's or subject's label is its whole label
// line as `reading` kept it, in UTF-8 (empty where the file ended before it).
// Numbers use a full stop and the shortest digits that read back as the same
// double.
std::string ScoresCsv(const AnalysisWorkspace& workspace, const DataFileReading& reading);
// The same with the workspace's own labels (their first two bytes).
std::string ScoresCsv(const AnalysisWorkspace& workspace);

// A number of the kit's CSV tables: a full stop and the shortest digits that
// read back as the same double, whatever the C library's locale.
void AppendCsvNumber(std::string& out, double value);

// The start of a row of the kit's CSV tables: "kind,number,label," with the
// label quoted where RFC 4180 asks.
void BeginCsvRow(std::string& out, const char* kind, int number, const std::string& label);

// The stimulus labels the workspace keeps, in UTF-8.
std::vector<std::string> StimulusLabelsUtf8(const AnalysisWorkspace& workspace);

// The table with the study's whole labels (StudyLabels) where it has them.
std::string ScoresCsv(const AnalysisWorkspace& workspace, const StudyLabels& labels);

// The same table written to `output` as it is made, a part of some 64 KiB at
// a time, so that a table of many subjects is never held whole; and the parts
// in order to `take`.
void WriteScoresCsv(toolkit::TextOutput& output, const AnalysisWorkspace& workspace, const StudyLabels& labels);
void ForEachScoresCsvPart(const AnalysisWorkspace& workspace, const StudyLabels& labels,
                          const std::function<void(std::string_view)>& take);

// The whole label lines `reading` kept, in UTF-8: empty where the file ended
// before a label.
StudyLabels WholeLabels(const AnalysisWorkspace& workspace, const DataFileReading& reading);

// Circular triads a > b > c > a among subject s's judgements. With a_i the
// comparisons stimulus i won, Kendall's count is d = C(n,3) - Σ C(a_i, 2);
// a_i follows from the dominance row: E[s][i] = a_i - (n - 1 - a_i). The
// count is for judgements without ties: for a subject with one (HasTie) the
// table leaves both this and ζ empty.
int CircularTriads(const AnalysisWorkspace& workspace, int subject);

// True when subject s judged a pair of the long format as a tie.
bool HasTie(const AnalysisWorkspace& workspace, int subject);

// Kendall's coefficient of consistence ζ = 1 - 24d/(n³ - n) for odd n and
// 1 - 24d/(n³ - 4n) for even n: 1 without circular triads, 0 at their maximum.
// Has no value for n < 3 (the denominator is 0).
bool HasKendallZeta(int stimulusCount);
double KendallZeta(int circularTriads, int stimulusCount);

}  // namespace kit::analysis
