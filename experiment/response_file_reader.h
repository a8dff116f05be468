#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "experiment/experiment_run.h"
#include "experiment/stimulus_file.h"
#include "experiment/stimulus_set.h"
#include "toolkit/errors.h"
#include "toolkit/one_based.h"

namespace kit::experiment {

// Reading back a response file as WriteResponseHead and WriteResponseResults
// write it (see response_file.h), for programs that gather subjects' responses.

// The largest response file the experiment writes: 190 schedule lines of 15
// bytes, the subject's name of up to 255 characters (2 Shift-JIS bytes each)
// twice, the pair lines and the responses of 3 bytes a pair, the stimulus
// names, which the stimulus file holds in at least as many bytes, and the
// empty lines, each line with its CR LF. A file read for the merge may be no
// larger.
constexpr std::size_t MaxResponseFileSize =
    MaxTrialCount * (15 + 2) + (15 + 2 * MaxSubjectNameCharacters + 2) + 2 + 2 * (3 * MaxTrialCount + 2) +
    (2 * MaxSubjectNameCharacters + 2) + (3 * MaxTrialCount + 2) + 2 + (MaxStimulusFileSize + 2 * MaxStimulusCount) +
    2;

// Why some bytes are not a complete response file of this experiment. Where()
// names the first line that does not fit.
class ResponseFileError : public toolkit::KitError {
 public:
  enum class Reason {
    NotAResponseFile,      // a line has neither the layout nor the content of the file
    Incomplete,            // every line present fits, but the file ends before line 44
    DifferentSchedule,     // lines 1-28 are schedule lines, but another schedule's
    DifferentStimulusSet,  // lines 36-44 name other stimuli
  };

  ResponseFileError(Reason reason, std::string message, int line);
  Reason Why() const { return reason_; }

 private:
  Reason reason_;
};

// What a complete file says about its subject.
struct SubjectResponses {
  std::string SubjectName;  // line 33, Shift-JIS bytes as written
  // Responses(k), k = CanonicalPairPosition(i, j, n), k = 1..n(n - 1)/2: 1 when
  // stimulus i of the pair (i, j), i < j, was preferred, 2 when stimulus j was.
  toolkit::OneBasedArray<std::int32_t, MaxTrialCount> Responses;
  // The stimuli as the file names them and the order its subject saw.
  StimulusSet Stimuli;
  TrialOrder Order;
};

// Checks every line of `bytes` against the file this program writes: the
// schedule of lines 1-28, the name on lines 29 and 33 alike, the pair order of
// lines 31-32, responses 1 or 2 on line 34, the stimulus names of lines 36-43,
// the empty lines, CR LF after each line and nothing after line 44. The first
// line that does not fit decides the reason. A file that stops early, after
// whole lines or inside one (as a run closed before its end leaves it: 29 lines,
// or none), is Incomplete. Throws ResponseFileError. Line numbers count lines
// as an editor does (a lone LF or CR ends one too), and a file refused that
// holds such a line end says so in its note.
SubjectResponses ReadResponseFile(std::string_view bytes);

// The same checks for the study of 2 to 20 stimuli that the file's head
// describes: its schedule lines up to "Subject Name = " must show each pair of
// n stimuli once (any order and sides: a counterbalanced study varies them
// from subject to subject), and the n names after the responses are taken as
// the stimulus set. A head that is not such a schedule is DifferentSchedule.
SubjectResponses ReadStudyResponseFile(std::string_view bytes);

}  // namespace kit::experiment
