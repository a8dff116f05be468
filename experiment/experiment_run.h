#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "experiment/response_file.h"
#include "experiment/response_time_log.h"
#include "experiment/stimulus_set.h"
#include "experiment/trials.h"

namespace kit::experiment {

// The run state of Wendro: the trial records, the current trial, the subject's
// name and the response file. The experiment window shows what this holds and
// forwards its events here; one run per process.

// The name prompt takes at most this many characters.
constexpr int MaxSubjectNameCharacters = 255;

enum class RunPhase {
  Idle,      // no run has started (a file may be open from a start that failed)
  Trials,    // trial CurrentTrial() is shown or waits for Next
  Finished,  // the last response is in; the results were written unless that failed
};

enum class AfterResponse {
  NextTrial,    // CurrentTrial() has moved on; the window offers Next
  RunComplete,  // the results are written; the window closes
};

class ExperimentRun {
 public:
  // Before the run starts: a study of its own in place of the eight fruits in
  // their fixed order (TrialSchedule). `order` is of stimuli.Count stimuli.
  void UseStudy(const StimulusSet& stimuli, const TrialOrder& order);

  // Before the run starts: creates the response-time log at `path` (see
  // ResponseTimeLog), with `seed` in every row, and keeps it from being
  // taken as the response file. Throws InOutError.
  void UseLog(const std::string& path, std::optional<std::uint64_t> seed);
  // A file of the study (the stimulus file) that the response file may not
  // replace; `role` names it in the refusal.
  void KeepIntact(const std::string& path, const std::string& role);
  // Throws InOutError 32, naming the response file `path`, when `path` is a
  // file kept intact (by any spelling or link); does nothing otherwise.
  void RefuseKeptFile(const std::string& path) const;

  // A monotonic clock; std::chrono::steady_clock unless a test sets another.
  using Clock = std::function<std::chrono::nanoseconds()>;
  void SetClock(Clock clock) { clock_ = std::move(clock); }

  // The current pair has reached the screen: its response time starts now.
  void PairShown();

  // After the file dialog: creates or empties the response file (see
  // CreateResponseFile), unless it is a file kept intact. Throws InOutError;
  // the run stays Idle.
  void CreateResponseFile(const std::string& path);

  // After the name prompt, with the text it returned (UTF-8; "?" when it was
  // cancelled): keeps the first 255 characters of its first line (up to a CR
  // or LF) in Shift-JIS ("?" for each one Shift-JIS lacks), loads the
  // schedule, writes the head, and starts at trial 1. Requires a freshly
  // created file. When the head cannot be written the error is thrown and the
  // run stays Idle with the file open.
  void Start(std::string_view subjectNameUtf8);

  // The response to the current trial: the right stimulus preferred or not.
  // After the last (the 28th with the eight fruits), the records are normalised
  // and sorted and the results written; a failure there is thrown with the
  // phase already Finished. With a log, the trial's row is written and synced
  // last, after the run has moved on; its failure is thrown from there.
  AfterResponse Respond(bool rightChosen);

  // When the window closes: see CloseResponseFile; the log is closed too.
  void CloseResponseFile();

  RunPhase Phase() const { return phase_; }
  int CurrentTrial() const { return currentTrial_; }
  // The stimulus numbers of the trial on screen: First left, Second right.
  const TTrial& CurrentPair() const { return trials_(currentTrial_); }
  const TrialRecords& Trials() const { return trials_; }
  int TrialTotal() const { return order_.Trials; }
  const StimulusSet& Stimuli() const { return stimuli_; }
  const TrialOrder& Order() const { return order_; }
  // Shift-JIS bytes, as written to the file.
  const std::string& SubjectName() const { return subjectName_; }
  ResponseFileState FileState() const { return file_.State; }

 private:
  StimulusSet stimuli_ = DesignedStimuli();
  TrialOrder order_ = DesignedSchedule();
  TrialRecords trials_;
  int currentTrial_ = 0;
  std::string subjectName_;
  ResponseFile file_;
  RunPhase phase_ = RunPhase::Idle;
  std::unique_ptr<ResponseTimeLog> log_;
  struct KeptFile {
    std::string path;
    std::string role;
  };
  std::vector<KeptFile> kept_;
  Clock clock_ = [] { return std::chrono::steady_clock::now().time_since_epoch(); };
  std::chrono::nanoseconds shownAt_{};
};

}  // namespace kit::experiment
