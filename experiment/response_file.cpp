/*
 * Writes the response file in steps tracked by ResponseFile::State. CreateResponseFile opens a
 * locked, durable output and sets Open. WriteResponseHead writes the schedule lines and the name
 * and sets HeadWritten. WriteResponseResults appends the sorted pairs, the choices and the
 * stimulus names and sets Complete. Each state is set only after its block is flushed, so a throw
 * leaves the earlier state.
 */
#include "experiment/response_file.h"

#include <cassert>

#include "toolkit/integer_text.h"

namespace kit::experiment {

namespace {

constexpr std::string_view NameLabel = "Subject Name = ";

}  // namespace

void CreateResponseFile(ResponseFile& file, const std::string& path) {
  CloseResponseFile(file);
  file.Output = std::make_unique<toolkit::TextOutput>(toolkit::FileSpec::Named(path), nullptr,
                                                      toolkit::OutputOptions{.exclusive = true, .durable = true});
  // Reached only when the output was constructed, so a failed creation leaves NoFile from the
  // close above.
  file.State = ResponseFileState::Open;
}

void WriteResponseHead(ResponseFile& file, const TrialRecords& trials, std::string_view subjectName,
                       int trialCount) {
  assert(file.State == ResponseFileState::Open);
  toolkit::TextOutput& out = *file.Output;
  for (int t = 1; t <= trialCount; ++t) {
    std::string line;
    // Pair 3, 7 gives four spaces and 3, then nine spaces and 7: 15 characters.
    toolkit::AppendInteger(line, trials(t).First, 5);
    toolkit::AppendInteger(line, trials(t).Second, 10);
    out.WriteLine(line);
  }
  out.WriteLine(std::string(NameLabel).append(subjectName));
  out.Flush();
  file.State = ResponseFileState::HeadWritten;
}

void WriteResponseResults(ResponseFile& file, const TrialRecords& trials, std::string_view subjectName,
                          const StimulusSet& stimuli) {
  assert(file.State == ResponseFileState::HeadWritten);
  toolkit::TextOutput& out = *file.Output;
  std::string firsts, seconds, responses;
  // The count comes from stimuli.Count, not from the head's trialCount.
  for (int k = 1; k <= TrialCountFor(stimuli.Count); ++k) {
    toolkit::AppendInteger(firsts, trials(k).First, 3);
    toolkit::AppendInteger(seconds, trials(k).Second, 3);
    // A record with SecondChosen writes "  2", otherwise "  1".
    toolkit::AppendInteger(responses, trials(k).SecondChosen ? 2 : 1, 3);
  }
  out.WriteLine("");
  out.WriteLine(firsts);
  out.WriteLine(seconds);
  out.WriteLine(subjectName);
  out.WriteLine(responses);
  out.WriteLine("");
  for (int s = 1; s <= stimuli.Count; ++s) out.WriteLine(stimuli.Names(s));
  out.WriteLine("");
  out.Flush();
  file.State = ResponseFileState::Complete;
}

void CloseResponseFile(ResponseFile& file) {
  if (!file.Output) return;
  file.Output->Close();
  // The reset happens only after Close succeeds; a throwing Close keeps Output for the next call.
  file.Output.reset();
  file.State = ResponseFileState::NoFile;
}

}  // namespace kit::experiment
