#include "experiment_run.h"

#include <cassert>

#include "shift_jis.h"

namespace {

// Length of the UTF-8 sequence that starts `text`, or 1 when it is not valid.
std::size_t SequenceLength(std::string_view text) {
  auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || length > text.size()) return 1;
  for (std::size_t i = 1; i < length; ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 1;
  return length;
}

// The name prompt is a one-line field: text pasted into it ends at its first
// line break. A line break in the name would also break the response file's
// layout, which the merge then refuses.
std::string_view FirstLine(std::string_view text) { return text.substr(0, text.find_first_of("\r\n")); }

}  // namespace

std::string_view FirstCharacters(std::string_view utf8, int count) {
  std::size_t end = 0;
  for (int n = 0; n < count && end < utf8.size(); ++n) end += SequenceLength(utf8.substr(end));
  return utf8.substr(0, end);
}

void ExperimentRun::CreateResponseFile(const std::string& path) {
  assert(phase_ == RunPhase::Idle);
  ::CreateResponseFile(file_, path);
}

void ExperimentRun::Start(std::string_view subjectNameUtf8) {
  assert(phase_ == RunPhase::Idle && file_.State == ResponseFileState::Open);
  subjectName_ = ToShiftJis(FirstCharacters(FirstLine(subjectNameUtf8), MaxSubjectNameCharacters));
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
