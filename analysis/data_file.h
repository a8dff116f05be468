#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/workspace.h"
#include "toolkit/errors.h"
#include "toolkit/text_file.h"

namespace kit::analysis {

// The paired-comparison data file, read and written: a head ended by a line
// that starts with "/", the counts n and N, two ignored lines, N subject
// records (a label line and n(n-1)/2 responses) and n stimulus label lines.
// Bytes are not converted.
//
// Line ends: a carriage return, with a line feed right after it belonging to it;
// a file without any carriage return uses line feeds instead. The content ends
// at the end of the file or at the first Ctrl-Z (byte 26). Every byte up to 32
// is a blank. Reading past the end of the content gives 0 for a number and an
// empty label, without error (a warning says where the content ran out).

// A data file that cannot be read for a reason of its own (no slash line,
// counts outside the limits), as opposed to a failed file operation.
class DataFileError : public toolkit::KitError {
 public:
  using toolkit::KitError::KitError;
};

bool IsSlashLine(std::string_view text);

// A sign that the file may not be laid out as its count line says, found by a
// read that otherwise succeeds. `text` is English, without the line.
struct DataFileWarning {
  int line = 0;
  std::string text;
};

// How the reader went through a file: the lines each part came from (1-based;
// 0 where the file ended before it) and the warnings. Filled as far as the
// reading got, also when it stops with an error.
struct DataFileReading {
  struct Subject {
    int labelLine = 0;
    int firstResponseLine = 0;
    int lastResponseLine = 0;
  };
  std::string file;  // the data file by role and name, when read from one
  int stimulusCountLine = 0;
  int subjectCountLine = 0;
  std::vector<Subject> subjects;
  std::vector<int> stimulusLabelLines;
  std::vector<DataFileWarning> warnings;
};

// Reads the file into StimulusCount, SubjectCount, PairCount, SubjectLabels,
// Responses and StimulusLabels. The first read is the one that can fail for an
// input without a file (code 6). A token that is not a 32-bit integer, or a run
// of more than 32 non-blank bytes where a number is expected, is error 106; the
// error's Where() names the line, the token and what the reader expected there,
// and File() the input. What was read before a failure stays in the workspace.
//
// The warnings, none of which changes what is read:
// - numbers left on the line after a subject's last response;
// - a subject's label line that holds two or more numbers and nothing else;
// - the file ending before the last stimulus label (the first thing missing
//   is named, also when it is a subject's label or response);
// - a non-blank line after the last stimulus label.
void ReadDataFile(toolkit::TextInput& input, AnalysisWorkspace& workspace, DataFileReading* reading = nullptr);

// The same, on content already in memory.
void ReadDataContent(std::string_view content, AnalysisWorkspace& workspace, DataFileReading* reading = nullptr);

// What a data file holds, for writing one: the head lines (before the slash
// line), the two lines after the counts that the reader passes over, each
// subject's label line and responses, and each stimulus's label line. The
// reader takes a label line's first two bytes as the label; the rest of the
// line is for a person.
struct DataFileParts {
  struct Subject {
    std::string labelLine;
    std::vector<std::int32_t> responses;  // n(n - 1)/2, in the order of the pairs
  };
  std::vector<std::string> head;  // none may start with "/"
  std::array<std::string, 2> notes;
  std::vector<Subject> subjects;
  std::vector<std::string> stimulusLabelLines;  // n of them
};

// The file as ReadDataContent reads it back: the head lines, "/", the counts n
// and N, the two notes, per subject its label line and its responses on one
// line, separated by spaces, then the stimulus label lines; CR LF after every
// line. In the head, the notes and the subjects' label lines each carriage
// return and Ctrl-Z is written as "?": either would end the line early (a
// carriage return ends a line, Ctrl-Z the content), and what follows would be
// read as other data. Neither is a byte of a double-byte Shift-JIS character.
// A stimulus label line is written as it is given.
std::string DataContent(const DataFileParts& parts);

// The same, written to `out`.
void WriteDataFile(toolkit::TextOutput& out, const DataFileParts& parts);

// "line 9: TEXT".
std::string DescribeWarning(const DataFileWarning& warning);

// How the file was read, for a person, in UTF-8, one item a line: the counts,
// each subject's label and the lines of its label and responses, each
// stimulus label and its line, as far as `reading` goes.
std::string DescribeReading(const DataFileReading& reading, const AnalysisWorkspace& workspace);

// A label's bytes as UTF-8 text; control bytes shown as \xNN.
std::string LabelForPerson(const ShortLabel& label);

}  // namespace kit::analysis
