/*
 * Drives one run through its phases. UseStudy, UseLog and CreateResponseFile assert the Idle
 * phase. Start loads the schedule, writes the head and moves to Trials. Each Respond records a
 * choice and advances, and the last one normalises, sorts and writes the results and sets
 * Finished. PairShown and PairInterrupted stamp the clock reading that Respond subtracts to time a
 * response. The response file and the optional log are members that CloseResponseFile closes
 * together.
 */
#include "experiment/experiment_run.h"

#include <cassert>
#include <utility>

#include "toolkit/errors.h"
#include "toolkit/shift_jis.h"
#include "toolkit/text_file.h"

namespace kit::experiment {

namespace {

// The name prompt is a one-line field: text pasted into it ends at its first
// line break. A line break in the name would also break the response file's
// layout, which the merge then refuses.
std::string_view FirstLine(std::string_view text) { return text.substr(0, text.find_first_of("\r\n")); }

}  // namespace


void ExperimentRun::UseStudy(const StimulusSet& stimuli, const TrialOrder& order) {
  assert(phase_ == RunPhase::Idle && order.Stimuli == stimuli.Count);
  stimuli_ = stimuli;
  order_ = order;
}

void ExperimentRun::UseLog(const std::string& path, std::optional<std::uint64_t> seed) {
  assert(phase_ == RunPhase::Idle);
  log_ = std::make_unique<ResponseTimeLog>(path, seed);
  // The path is registered only after the log was created, so a later response file at that path
  // is refused instead of emptying the log.
  KeepIntact(path, "response-time log");
}

void ExperimentRun::KeepIntact(const std::string& path, const std::string& role) { kept_.push_back({path, role}); }

void ExperimentRun::RefuseKeptFile(const std::string& path) const {
  for (const KeptFile& kept : kept_) {
    if (!toolkit::SameFile(path, kept.path)) continue;
    toolkit::InOutError error(toolkit::io_code::SharingViolation);
    error.NameFile(toolkit::DescribedFile("response file", path));
    error.SetNote("it is the " + kept.role);
    throw error;
  }
}

void ExperimentRun::PairShown() {
  shownAt_ = clock_();
  interrupted_ = false;
}

void ExperimentRun::PairInterrupted() {
  shownAt_ = clock_();
  interrupted_ = true;
}

void ExperimentRun::CreateResponseFile(const std::string& path) {
  assert(phase_ == RunPhase::Idle);
  // The check comes before creation because creating empties an existing file, so a kept file
  // would already be lost.
  RefuseKeptFile(path);
  experiment::CreateResponseFile(file_, path);
}

void ExperimentRun::Start(std::string_view subjectNameUtf8) {
  assert(phase_ == RunPhase::Idle && file_.State == ResponseFileState::Open);
  subjectName_ = toolkit::ToShiftJis(toolkit::FirstCharacters(FirstLine(subjectNameUtf8), MaxSubjectNameCharacters));
  LoadSchedule(trials_, order_);
  WriteResponseHead(file_, trials_, subjectName_, order_.Trials);
  // The trial and phase are set only after the head is written, so a throw from WriteResponseHead
  // leaves the run Idle.
  currentTrial_ = 1;
  phase_ = RunPhase::Trials;
}

AfterResponse ExperimentRun::Respond(bool rightChosen) {
  assert(phase_ == RunPhase::Trials);
  const std::chrono::nanoseconds responseTime = clock_() - shownAt_;
  // Clearing the flag means the next trial counts as uninterrupted unless PairInterrupted is
  // called again.
  const bool interrupted = std::exchange(interrupted_, false);
  const int trial = currentTrial_;
  // A copy, because NormaliseTrials and SortTrials reorder trials_ and the log must name the pair
  // that was actually shown.
  const TTrial shown = trials_(trial);
  RecordResponse(trials_, trial, rightChosen);
  AfterResponse after = AfterResponse::NextTrial;
  if (currentTrial_ < order_.Trials) {
    ++currentTrial_;
  } else {
    // Finished is set before the writes, so a failure there leaves no way back into Trials.
    phase_ = RunPhase::Finished;
    NormaliseTrials(trials_, order_.Trials);
    SortTrials(trials_, order_.Trials);
    WriteResponseResults(file_, trials_, subjectName_, stimuli_);
    after = AfterResponse::RunComplete;
  }
  if (log_)
    log_->WriteTrial(toolkit::FromShiftJis(subjectName_), trial, shown.First, shown.Second, toolkit::FromShiftJis(stimuli_.Names(shown.First)),
                     toolkit::FromShiftJis(stimuli_.Names(shown.Second)), rightChosen, responseTime, interrupted);
  return after;
}

void ExperimentRun::CloseResponseFile() {
  experiment::CloseResponseFile(file_);
  if (log_) {
    // Taking the log out of log_ before Close means a throwing Close still drops it, and a second
    // call does not close it again.
    std::unique_ptr<ResponseTimeLog> log = std::move(log_);
    log->Close();
  }
}

}  // namespace kit::experiment
