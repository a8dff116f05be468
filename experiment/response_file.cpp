#include "experiment/response_file.h"

#include <cassert>

#include "toolkit/integer_text.h"

namespace kit::experiment {

namespace {

constexpr std::string_view NameLabel = "Subject Name = ";

void WriteLine(toolkit::TextOutput& out, std::string_view text) {
  out.Write(text);
  out.EndLine();
}

}  // namespace

void CreateResponseFile(ResponseFile& file, const std::string& path) {
  CloseResponseFile(file);
  file.Output = std::make_unique<toolkit::TextOutput>(toolkit::FileSpec::Named(path), nullptr,
                                                      toolkit::OutputOptions{.exclusive = true, .durable = true});
  file.State = ResponseFileState::Open;
}

void WriteResponseHead(ResponseFile& file, const TrialRecords& trials, std::string_view subjectName,
                       int trialCount) {
  assert(file.State == ResponseFileState::Open);
  toolkit::TextOutput& out = *file.Output;
  for (int t = 1; t <= trialCount; ++t) {
    std::string line;
    toolkit::AppendInteger(line, trials(t).First, 5);
    toolkit::AppendInteger(line, trials(t).Second, 10);
    WriteLine(out, line);
  }
  WriteLine(out, std::string(NameLabel).append(subjectName));
  out.Flush();
  file.State = ResponseFileState::HeadWritten;
}

void WriteResponseResults(ResponseFile& file, const TrialRecords& trials, std::string_view subjectName,
                          const StimulusSet& stimuli) {
  assert(file.State == ResponseFileState::HeadWritten);
  toolkit::TextOutput& out = *file.Output;
  std::string firsts, seconds, responses;
  for (int k = 1; k <= TrialCountFor(stimuli.Count); ++k) {
    toolkit::AppendInteger(firsts, trials(k).First, 3);
    toolkit::AppendInteger(seconds, trials(k).Second, 3);
    toolkit::AppendInteger(responses, trials(k).SecondChosen ? 2 : 1, 3);
  }
  WriteLine(out, "");
  WriteLine(out, firsts);
  WriteLine(out, seconds);
  WriteLine(out, subjectName);
  WriteLine(out, responses);
  WriteLine(out, "");
  for (int s = 1; s <= stimuli.Count; ++s) WriteLine(out, stimuli.Names(s));
  WriteLine(out, "");
  out.Flush();
  file.State = ResponseFileState::Complete;
}

void CloseResponseFile(ResponseFile& file) {
  if (!file.Output) return;
  file.Output->Close();
  file.Output.reset();
  file.State = ResponseFileState::NoFile;
}

}  // namespace kit::experiment
