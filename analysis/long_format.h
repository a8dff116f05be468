#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/data_file.h"
#include "analysis/workspace.h"
#include "toolkit/errors.h"
#include "toolkit/text_file.h"

namespace kit::analysis {

// The long format: the study as one CSV row per judgement, as panel tools
// export it and as wendro's response-time logs hold it. RFC 4180
// (toolkit/csv.h), a header naming the columns; the columns `subject`,
// `left_label`, `right_label` and `choice` (`left`, `right`, or `tie` for a
// pair judged alike) are read, found by name in any order, and the others are
// passed over, but for `left` and `right`, which, where the header has both,
// hold the stimuli's numbers. A row equal to the header is passed over too,
// so logs may be joined header and all (each header may start with its
// file's byte-order mark), and so are blank rows at the end of the file.
//
// The text is UTF-8 or Shift-JIS (what a spreadsheet on a Japanese system
// saves), chosen as for the data file (DataFileContent) from how the labels
// and the subjects' names read, or as the user says; UTF-16 and UTF-32 are
// refused. A label is taken without the spaces and tabs at its ends.
//
// The stimuli are the labels met in left_label and right_label (2 to 20),
// numbered by their numbers in `left` and `right` where the file has them,
// else in order of first appearance; the subjects the values met in
// `subject`, in order of first appearance, any number of them. Each subject
// judges every pair of stimuli once, in either orientation; a tie is a
// judgement. The file is read as a stream: only the subjects' names and
// answers are kept, an answer a byte, in rows as wide as the pairs of the
// stimuli met so far; the rows become the workspace's responses without a
// copy.

// A file that does not hold a study in the long format: the error's Where()
// names the line (and the cell, where one is wrong) and the subject of the
// row, File() the file.
class LongFormatError : public toolkit::KitError {
 public:
  using toolkit::KitError::KitError;
};

// What becomes of subjects who have not judged every pair.
enum class IncompleteSubjects {
  Refused,  // the first of them is an error
  LeftOut,  // they are left out of the study, with one warning naming them
};

// A subject with pairs not judged.
struct IncompleteSubject {
  std::string name;  // UTF-8, as in the file
  int firstLine = 0;  // of its first and its last row
  int lastLine = 0;
  int judged = 0;  // pairs judged, of n(n-1)/2
  // The stimuli (1-based, first < second) of the first pair in the report's
  // order that it has not judged.
  int missingFirst = 0;
  int missingSecond = 0;
};

// How the reader went through the file, as far as it got, also when it stops
// with an error.
struct LongFormatReading {
  std::string file;  // the data file by role and name, when read from one
  int headerLine = 0;  // 0 until the header is read
  // The 0-based places of subject, left_label, right_label and choice in the header.
  int subjectColumn = -1;
  int leftColumn = -1;
  int rightColumn = -1;
  int choiceColumn = -1;
  // How the bytes were taken, for a person: "UTF-8", "Shift-JIS (as given)".
  std::string encoding;
  // True when the stimuli are numbered by the columns `left` and `right`.
  bool numbered = false;
  // The stimuli in the report's order: whole labels in UTF-8, where each was
  // first met and, when numbered, its number in the file. Until the end of
  // the file, in order of first appearance.
  std::vector<std::string> stimuli;
  std::vector<int> stimulusLines;
  std::vector<std::int64_t> stimulusNumbers;
  std::int64_t judgements = 0;       // rows of judgements read
  std::int64_t ties = 0;             // of them, ties
  int repeatedHeaders = 0;           // rows equal to the header, passed over
  int subjectsMet = 0;
  std::vector<IncompleteSubject> incomplete;  // in order of first appearance
  // The subjects in the workspace, 1..N, by their whole names: every subject
  // met, less those left out.
  std::vector<std::string> analysed;
  // For a person, in English; one a warning.
  std::vector<std::string> warnings;
  // The place in `warnings` of the one that names the subjects left out, or -1.
  int leftOutWarning = -1;
};

// Reads the study into StimulusCount, SubjectCount, PairCount, StimulusLabels,
// SubjectLabels and Responses (1 when the pair's first stimulus in the
// report's order was chosen, 2 for its second, ResponseRows::Tie for a tie, a
// byte each), and sizes the other subject stores for the study
// (SizeForSubjects). The labels in the workspace are the
// whole labels in Shift-JIS cut to two bytes, before a double-byte character
// that the cut would split; the whole labels are in `reading`, in UTF-8.
// The bytes are taken as `encoding` says: detected, or as given.
//
// Errors (LongFormatError, or CsvError for text that is not CSV,
// toolkit::EncodingError for UTF-16 or a mix of UTF-8 and Shift-JIS, or the
// file's InOutError): a missing column, a row whose number of cells differs
// from the header's, an empty label, a row whose two labels are one, a 21st
// label, a stimulus number that is not a whole number, one stimulus with two
// numbers or one number for two stimuli, a choice other than `left`, `right`
// or `tie`, a pair judged twice by one subject, no rows of judgements, a
// label or a name whose bytes are not the encoding's, and with
// IncompleteSubjects::Refused a subject with pairs not judged (with LeftOut:
// no subject left). Each names the line and the subject of the row, and the
// file.
//
// The warnings: a file valid in both encodings (which was chosen, the first
// label both ways), labels that differ only by spaces at their ends, stimuli
// whose labels are the same cut to two bytes, and with LeftOut the subjects
// left out, last.
void ReadLongFormat(toolkit::TextInput& input, AnalysisWorkspace& workspace, IncompleteSubjects incomplete,
                    LongFormatReading* reading = nullptr, DataEncoding encoding = DataEncoding::Detect);

// The same, on content already in memory.
void ReadLongContent(std::string_view content, AnalysisWorkspace& workspace, IncompleteSubjects incomplete,
                     LongFormatReading* reading = nullptr, DataEncoding encoding = DataEncoding::Detect);

// How the file was read, for a person, in UTF-8, one item a line: how its
// bytes were taken, the header and its columns, each stimulus by its number
// (and its number in the file) with its label and where it was first met, the
// counts of subjects and judgements, and each subject with pairs missing.
std::string DescribeLongReading(const LongFormatReading& reading);

// True for a name that is read in the long format when no format is given:
// one ending in ".csv", in any case.
bool IsLongFormatName(std::string_view name);

// A label in UTF-8 as the report holds it: Shift-JIS (a character it lacks
// becomes "?"), its first two bytes, or only the first when the second starts
// a double-byte character.
ShortLabel ShortLabelOf(std::string_view utf8);

}  // namespace kit::analysis
