#pragma once

#include <string>
#include <string_view>

#include "response_file.h"
#include "trials.h"

// The run state of Wendro: the trial records, the current trial, the subject's
// name and the response file. The experiment window shows what this holds and
// forwards its events here; one run per process.

// The name prompt takes at most this many characters.
constexpr int MaxSubjectNameCharacters = 255;

enum class RunPhase {
  Idle,      // no run has started (a file may be open from a start that failed)
  Trials,    // trial CurrentTrial() is shown or waits for Next
  Finished,  // the 28th response is in; the results were written unless that failed
};

enum class AfterResponse {
  NextTrial,    // CurrentTrial() has moved on; the window offers Next
  RunComplete,  // the results are written; the window closes
};

class ExperimentRun {
 public:
  // After the file dialog: creates or empties the response file (see
  // CreateResponseFile). Throws InOutError; the run stays Idle.
  void CreateResponseFile(const std::string& path);

  // After the name prompt, with the text it returned (UTF-8; "?" when it was
  // cancelled): keeps the first 255 characters of its first line (up to a CR
  // or LF) in Shift-JIS ("?" for each one Shift-JIS lacks), loads the
  // schedule, writes the head, and starts at trial 1. Requires a freshly
  // created file. When the head cannot be written the error is thrown and the
  // run stays Idle with the file open.
  void Start(std::string_view subjectNameUtf8);

  // The response to the current trial: the right stimulus preferred or not.
  // After the 28th, the records are normalised and sorted and the results
  // written; a failure there is thrown with the phase already Finished.
  AfterResponse Respond(bool rightChosen);

  // When the window closes: see CloseResponseFile.
  void CloseResponseFile();

  RunPhase Phase() const { return phase_; }
  int CurrentTrial() const { return currentTrial_; }
  // The stimulus numbers of the trial on screen: First left, Second right.
  const TTrial& CurrentPair() const { return trials_(currentTrial_); }
  const TrialRecords& Trials() const { return trials_; }
  // Shift-JIS bytes, as written to the file.
  const std::string& SubjectName() const { return subjectName_; }
  ResponseFileState FileState() const { return file_.State; }

 private:
  TrialRecords trials_;
  int currentTrial_ = 0;
  std::string subjectName_;
  ResponseFile file_;
  RunPhase phase_ = RunPhase::Idle;
};

// The first `count` characters of a UTF-8 text; a byte that is not valid UTF-8
// counts as one character, as ToShiftJis replaces it by one "?".
std::string_view FirstCharacters(std::string_view utf8, int count);
