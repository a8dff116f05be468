#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/workspace.h"
#include "toolkit/errors.h"
#include "toolkit/text_encoding.h"
#include "toolkit/text_file.h"

namespace kit::analysis {

// The paired-comparison data file, read and written: a head ended by a line
// that starts with "/", the counts n and N, two ignored lines, N subject
// records (a label line and n(n-1)/2 responses) and n stimulus label lines.
// The reader takes Shift-JIS bytes and converts none of them; a file saved as
// UTF-8 is converted to Shift-JIS before it is read (DataFileContent).
//
// Line ends: a carriage return, with a line feed right after it belonging to it;
// a file without any carriage return uses line feeds instead. The content ends
// at the end of the file or at the first Ctrl-Z (byte 26). Every byte up to 32
// is a blank. Reading past the end of the content gives 0 for a number and an
// empty label, without error (a warning says where the content ran out).

// The largest data file read. One of 20 stimuli and 50 subjects, one response
// a line, is about 100 KB; the head lines are free text of any length, and a
// file with 100 MB of them is still read through.
constexpr std::size_t MaxDataFileSize = std::size_t{128} << 20;  // 128 MiB

// The first of the two lines after the counts in a data file that `orvik
// --merge` writes; its subject label lines are "NN NAME", NN the subject's
// number in two digits.
constexpr std::string_view MergedSubjectLinesNote = "Subject lines: a two-digit number, a space, the subject's name.";

// How the bytes of a data file are taken: as the file shows (Detect), or as
// the user says. The long format takes its bytes by the same rules.
using DataEncoding = toolkit::TextEncoding;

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
    // The whole label line, Shift-JIS bytes as read, blanks at its end
    // dropped; empty when the file ends before it. The workspace's label is
    // its first two bytes.
    std::string label;
  };
  std::string file;      // the data file by role and name, when read from one
  std::string encoding;  // how its bytes were taken, for a person: "Shift-JIS", "UTF-8 (...)"
  int stimulusCountLine = 0;
  int subjectCountLine = 0;
  std::vector<Subject> subjects;
  std::vector<int> stimulusLabelLines;
  std::vector<std::string> stimulusLabels;  // whole label lines, as Subject::label
  std::vector<DataFileWarning> warnings;
};

// The bytes of a data file in Shift-JIS, as the reader takes them. With
// Detect, UTF-16 and UTF-32 text is refused (toolkit::RefuseWideText), and the
// file is taken as UTF-8 when it starts with the UTF-8 byte-order mark, else
// as its text reads (toolkit::EncodingEvidence over its words: runs of bytes
// from 0x40 up), Shift-JIS, the data file's own encoding, for text of ASCII
// alone. A file that mixes the two is refused with the line of the first word
// of the other (toolkit::EncodingError). A file valid in both is taken as it
// reads, and `choice` says so (validInBoth), for a warning.
// UTF-8 is converted to Shift-JIS (code page 932) after its byte-order mark;
// a character that Shift-JIS lacks, or bytes that are not UTF-8, are refused
// with their line (DataFileError). With ShiftJis the bytes are taken as they
// are; with Utf8 they are converted as above, a byte-order mark dropped.
// `description` receives how the bytes were taken, for a person; `choice`
// the whole choice.
std::string DataFileContent(std::string bytes, DataEncoding encoding, std::string* description = nullptr,
                            toolkit::EncodingChoice* choice = nullptr);

// Reads the file into StimulusCount, SubjectCount, PairCount, SubjectLabels,
// Responses and StimulusLabels. The first read is the one that can fail for an
// input without a file (code 6). A token that is not a 32-bit integer, or a run
// of more than 32 non-blank bytes where a number is expected, is error 106; the
// error's Where() names the line, the token and what the reader expected there,
// and File() the input. What was read before a failure stays in the workspace.
//
// The label of a label line is its first two bytes, or its first byte alone
// when the second is the first byte of a double-byte Shift-JIS character.
// `reading` keeps each whole label line beside it.
//
// Line numbers count lines as an editor shows them (toolkit::EditorLines),
// also where the reader takes a line feed as a blank.
//
// The warnings, none of which changes what is read:
// - line ends of more than one kind (CR LF, LF alone, CR alone) from the
//   slash line on (the head lines are free text and not looked at);
// - numbers left on the line after a subject's last response;
// - a subject's label line that holds two or more numbers and nothing else,
//   unless the file is one that `orvik --merge` wrote (its first line after
//   the counts is MergedSubjectLinesNote) and the line starts with the
//   subject's number in two digits and a space, as the merge writes it;
// - two subjects, or two stimuli, whose labels are equal and not empty (the
//   plot could not tell their points apart);
// - the file ending before the last stimulus label (the first thing missing
//   is named, also when it is a subject's label or response);
// - a non-blank line after the last stimulus label.
// The file is read up to MaxDataFileSize bytes and its bytes are taken as
// `encoding` says (DataFileContent). A file valid in both encodings gets a
// warning first, on its first label line beyond ASCII: how it was taken, how
// that line reads both ways, and the option that reads it the other way.
void ReadDataFile(toolkit::TextInput& input, AnalysisWorkspace& workspace, DataFileReading* reading = nullptr,
                  DataEncoding encoding = DataEncoding::Detect);

// The same, on Shift-JIS content already in memory.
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
// return, line feed and Ctrl-Z is written as "?": a carriage return would end
// the line early and Ctrl-Z the content, and what follows would be read as
// other data; a line feed would end the line in an editor but not for the
// reader, and the file would mix line ends. None is a byte of a double-byte
// Shift-JIS character.
// A stimulus label line is written as it is given.
std::string DataContent(const DataFileParts& parts);

// The same, written to `out`.
void WriteDataFile(toolkit::TextOutput& out, const DataFileParts& parts);

// Labels that the plot could not tell apart: each label equal to an earlier
// one and not blank, with the first such earlier one. A label whose line is 0
// in `lines` (the file ended before it) is none; without `lines`, all are.
struct EqualShortLabels {
  std::size_t earlier = 0;
  std::size_t later = 0;
};
std::vector<EqualShortLabels> FindEqualShortLabels(const std::vector<ShortLabel>& labels,
                                                   const std::vector<int>& lines = {});

// The warning of two such labels, numbered from 1:
//   stimuli 1 and 2 have the same label "Up" (lines 3 and 5: "Upmix1" and
//   "Upmix2"); RULE
// with the whole labels as a message shows them (UTF-8) and `rule` saying how
// a label is cut.
std::string EqualLabelsText(const char* plural, int earlier, int later, const ShortLabel& label, int earlierLine,
                            int laterLine, std::string_view earlierWhole, std::string_view laterWhole,
                            std::string_view rule);

// "line 9: TEXT".
std::string DescribeWarning(const DataFileWarning& warning);

// How the file was read, for a person, in UTF-8, one item a line: the counts,
// each subject's label and the lines of its label and responses, each
// stimulus label and its line, as far as `reading` goes.
std::string DescribeReading(const DataFileReading& reading, const AnalysisWorkspace& workspace);

// A label's bytes as UTF-8 text; control bytes shown as \xNN.
std::string LabelForPerson(const ShortLabel& label);

}  // namespace kit::analysis
