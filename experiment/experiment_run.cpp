#include "experiment_run.h"

#include <cassert>

#include "shift_jis.h"


void ExperimentRun::CreateResponseFile(const std::string& path) {
  assert(phase_ == RunPhase::Idle);
  ::CreateResponseFile(file_, path);
}

void ExperimentRun::Start(std::string_view subjectNameUtf8) {
  assert(phase_ == RunPhase::Idle && file_.State == ResponseFileState::Open);
  subjectName_ = ToShiftJis(FirstCharacters(subjectNameUtf8, MaxSubjectNameCharacters));
  LoadSchedule(trials_);
  WriteResponseHead(file_, trials_, subjectName_);
  currentTrial_ = 1;
  phase_ = RunPhase::Trials;
}

AfterResponse ExperimentRun::Respond(bool rightChosen) {
  assert(phase_ == RunPhase::Trials);
  RecordResponse(trials_, currentTrial_, rightChosen);
  if (currentTrial_ < TrialCount) {
    ++currentTrial_;
    return AfterResponse::NextTrial;
  }
  phase_ = RunPhase::Finished;
  NormaliseTrials(trials_);
  SortTrials(trials_);
  WriteResponseResults(file_, trials_, subjectName_);
  return AfterResponse::RunComplete;
}

void ExperimentRun::CloseResponseFile() { ::CloseResponseFile(file_); }
