#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "experiment/trials.h"
#include "toolkit/text_file.h"

namespace kit::experiment {

// The response file of one subject, Shift-JIS with CR LF line ends:
//   lines 1-28   trial t: Left in a field of 5, Right in a field of 10
//   line 29      "Subject Name = " and the name
//   line 30      empty
//   lines 31-32  First, then Second, of the sorted records, fields of 3
//   line 33      the name
//   line 34      "  1" (lower-numbered stimulus preferred) or "  2" per sorted record
//   line 35      empty
//   lines 36-43  the stimulus names
//   line 44      empty
// A complete file with a name of L bytes has 817 + 2L bytes.
//
// A study of n stimuli of its own writes the same layout with m = n(n - 1)/2:
// m schedule lines, the name line, then m fields on each of the lines of
// pairs and responses, and n stimulus names; m + n + 8 lines in all.

// Which lines the file holds; it advances only when a whole block is on disk.
enum class ResponseFileState {
  NoFile,       // nothing open
  Open,         // created; the head is missing or was cut short by a failure
  HeadWritten,  // lines 1-29
  Complete,     // lines 1-44
};

struct ResponseFile {
  std::unique_ptr<toolkit::TextOutput> Output;
  ResponseFileState State = ResponseFileState::NoFile;
};

// Creates the file at `path` (bytes as the file system takes them), or empties an
// existing one, and holds it open with an exclusive lock: a second writer fails
// with code 32 while others may read. A file still open from an earlier start is
// closed first, as CloseResponseFile does; if that fails, its error is thrown
// and nothing is created. Throws InOutError; no file is open then.
void CreateResponseFile(ResponseFile& file, const std::string& path);

// Lines 1-29 from the records as loaded from the schedule and the name
// (Shift-JIS), then forced to the disk. Requires State Open. On a failure the
// file stays open with what reached it and State stays Open.
// Records 1..trialCount are written.
void WriteResponseHead(ResponseFile& file, const TrialRecords& trials, std::string_view subjectName,
                       int trialCount = TrialCount);

// Lines 30-44 from the normalised and sorted records and the name, then forced
// to the disk; for a study of its own, records 1..n(n - 1)/2 and the n names of
// `stimuli`. Requires State HeadWritten, which a failure leaves as it is.
void WriteResponseResults(ResponseFile& file, const TrialRecords& trials, std::string_view subjectName,
                          const StimulusSet& stimuli = DesignedStimuli());

// Writes out anything held back and closes the file, when one is open. When that
// fails, the error is thrown and the file stays open without the unwritten rest;
// the next call closes it.
void CloseResponseFile(ResponseFile& file);

}  // namespace kit::experiment
