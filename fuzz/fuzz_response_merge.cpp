#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/data_file.h"
#include "analysis/workspace.h"
#include "experiment/experiment_run.h"
#include "experiment/response_file_reader.h"
#include "experiment/stimulus_set.h"
#include "fuzz/finding.h"
#include "study/merge.h"
#include "toolkit/errors.h"

// Arbitrary bytes, twice:
//  - as a response file of a study of 2 to 20 stimuli, as the merge reads
//    one. A KitError is the answer to bytes that are not a complete response
//    file;
//  - as a subject's name typed at the prompt (the bytes before the first NUL,
//    at most 255 characters of them) and the answers of one run of the
//    experiment (trial t chooses the right stimulus when byte t of the input
//    is odd), through the experiment's own run into a response file. That file
//    must pass the check and say the same name and responses.
// Every file that passes is merged, as `orvik --merge` merges it, into a data
// file of two subjects: this one and the same with every response turned
// round, its name standing also as the name of a source file. That data file
// is the merge's own output and must read back without error: both subjects
// with their labels and every response, and the stimulus names, each control
// byte in them (C0 or DEL) read as "?".

namespace {

// Whether `label`, read from the label line of the stimulus `name`, is what
// that line starts with: the name's first two bytes with each control byte
// (C0 or DEL) as "?", or as many of them as make whole characters, which is
// never none when the name starts with a one-byte character.
bool LabelFits(std::string_view label, std::string_view name) {
  std::string start(name.substr(0, 2));
  for (char& byte : start)
    if (static_cast<unsigned char>(byte) < 0x20 || byte == 0x7F) byte = '?';
  if (!std::string_view(start).starts_with(label)) return false;
  return !label.empty() || name.empty() || static_cast<unsigned char>(name[0]) >= 0x80;
}

void CheckMergeReadsBack(const kit::experiment::SubjectResponses& subject) {
  const int n = subject.Stimuli.Count;
  const int pairs = kit::experiment::TrialCountFor(n);
  kit::experiment::SubjectResponses turned = subject;
  for (int k = 1; k <= pairs; ++k) turned.Responses(k) = 3 - subject.Responses(k);
  const std::vector<kit::experiment::SubjectResponses> subjects = {subject, turned};
  const std::string merged =
      kit::analysis::DataContent(kit::study::MergedDataFile(subjects, {subject.SubjectName, "turned round.txt"}));

  static const auto zero = std::make_unique<const kit::analysis::AnalysisWorkspace>();
  static const auto workspace = std::make_unique<kit::analysis::AnalysisWorkspace>();
  *workspace = *zero;
  try {
    kit::analysis::ReadDataContent(merged, *workspace);
  } catch (const kit::toolkit::KitError& error) {
    Finding("the merged data file does not read back: " + error.Text() + " (" + error.WhereText() + ")\n" +
            Shown(merged));
  }

  if (workspace->StimulusCount != n || workspace->SubjectCount != 2)
    Finding("the merged data file reads as n = " + std::to_string(workspace->StimulusCount) + ", N = " +
            std::to_string(workspace->SubjectCount) + "\n" + Shown(merged));
  for (int s = 1; s <= 2; ++s) {
    const std::string expectedLabel = s == 1 ? "01" : "02";
    if (workspace->SubjectLabels(s).Bytes() != expectedLabel)
      Finding("subject " + std::to_string(s) + " reads with the label " +
              Shown(workspace->SubjectLabels(s).Bytes()) + "\n" + Shown(merged));
    const kit::experiment::SubjectResponses& expected = subjects[static_cast<std::size_t>(s - 1)];
    for (int k = 1; k <= pairs; ++k)
      if (workspace->Responses(s, k) != expected.Responses(k))
        Finding("subject " + std::to_string(s) + ", pair " + std::to_string(k) + ": the response file says " +
                std::to_string(expected.Responses(k)) + ", the merged data file reads " +
                std::to_string(workspace->Responses(s, k)) + "\n" + Shown(merged));
  }
  for (int i = 1; i <= n; ++i)
    if (!LabelFits(workspace->StimulusLabels(i).Bytes(), subject.Stimuli.Names(i)))
      Finding("stimulus " + std::to_string(i) + " reads with the label " +
              Shown(workspace->StimulusLabels(i).Bytes()) + "\n" + Shown(merged));
}

// A file in memory that the experiment can write by name. Named by its
// descriptor, it is written through that descriptor as a shell's redirection
// is, so it is emptied and rewound for each run.
class MemoryFile {
 public:
  MemoryFile() : fd_(memfd_create("response file", MFD_CLOEXEC)) {
    if (fd_ < 0) Finding("cannot make a file in memory");
  }
  std::string EmptiedPath() const {
    if (ftruncate(fd_, 0) != 0 || lseek(fd_, 0, SEEK_SET) != 0) Finding("cannot empty the file in memory");
    return "/proc/self/fd/" + std::to_string(fd_);
  }
  std::string Content() const { return ContentOf(fd_, "the file in memory"); }

 private:
  int fd_;
};

// The run of the experiment with this name and these answers; the responses
// in canonical pair order as the subject gave them.
kit::experiment::SubjectResponses RunExperiment(std::string_view name, std::string_view answers) {
  static const MemoryFile file;
  kit::experiment::ExperimentRun run;
  try {
    run.CreateResponseFile(file.EmptiedPath());
    run.Start(name);
  } catch (const kit::toolkit::KitError& error) {
    Finding("the experiment cannot start: " + error.Text());
  }
  kit::experiment::SubjectResponses given;
  given.SubjectName = run.SubjectName();
  for (int t = 1; t <= kit::experiment::TrialCount; ++t) {
    const kit::experiment::TTrial pair = run.CurrentPair();
    const bool right = !answers.empty() && (answers[static_cast<std::size_t>(t - 1) % answers.size()] & 1) != 0;
    const int preferred = right ? pair.Second : pair.First;
    const int other = right ? pair.First : pair.Second;
    given.Responses(kit::experiment::CanonicalPairPosition(std::min(preferred, other), std::max(preferred, other))) =
        preferred < other ? 1 : 2;
    try {
      run.Respond(right);
    } catch (const kit::toolkit::KitError& error) {
      Finding("the experiment cannot write its results: " + error.Text());
    }
  }
  run.CloseResponseFile();

  const std::string written = file.Content();
  kit::experiment::SubjectResponses read;
  try {
    read = kit::experiment::ReadResponseFile(written);
  } catch (const kit::toolkit::KitError& error) {
    Finding("the check refuses the file that the experiment wrote for the name " + Shown(name) + ": " +
            error.Text() + " (" + error.WhereText() + ")\n" + Shown(written));
  }
  if (read.SubjectName != given.SubjectName)
    Finding("the experiment wrote the name " + Shown(given.SubjectName) + ", the check reads " +
            Shown(read.SubjectName));
  for (int k = 1; k <= kit::experiment::TrialCount; ++k)
    if (read.Responses(k) != given.Responses(k))
      Finding("pair " + std::to_string(k) + ": the subject answered " + std::to_string(given.Responses(k)) +
              ", the check reads " + std::to_string(read.Responses(k)) + "\n" + Shown(written));
  return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    CheckMergeReadsBack(kit::experiment::ReadStudyResponseFile(bytes));
  } catch (const kit::toolkit::KitError&) {
  }

  const std::string_view name = bytes.substr(0, bytes.find('\0'));
  CheckMergeReadsBack(RunExperiment(name, bytes));
  return 0;
}
