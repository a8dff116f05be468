#include "study/merge.h"

#include <sys/stat.h>

#include <string_view>

#include "analysis/workspace.h"
#include "experiment/stimulus_set.h"
#include "toolkit/errors.h"
#include "toolkit/integer_text.h"
#include "toolkit/shift_jis.h"
#include "toolkit/text_file.h"

namespace kit::study {

namespace {

// True when `path` is a regular file that reads as a complete response file.
bool IsResponseFile(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  try {
    toolkit::TextInput input(toolkit::FileSpec::Named(path));
    experiment::ReadStudyResponseFile(input.ReadAll(experiment::MaxResponseFileSize));
    return true;
  } catch (const toolkit::KitError&) {
    return false;
  }
}

// "(1,2) (1,3) ... (7,8)", or every pair when there are three or fewer.
std::string PairsText(int n) {
  if (n <= 3) {
    std::string text;
    for (int i = 1; i < n; ++i)
      for (int j = i + 1; j <= n; ++j) text += (text.empty() ? "(" : " (") + std::to_string(i) + "," + std::to_string(j) + ")";
    return text;
  }
  return "(1,2) (1,3) ... (" + std::to_string(n - 1) + "," + std::to_string(n) + ")";
}

// The first difference of `set` from `reference`, for a person.
std::string SetDifference(const experiment::StimulusSet& set, const experiment::StimulusSet& reference,
                          const std::string& referenceName) {
  if (set.Count != reference.Count)
    return "it has " + std::to_string(set.Count) + " stimuli, \"" + referenceName + "\" has " +
           std::to_string(reference.Count);
  for (int s = 1; s <= set.Count; ++s)
    if (set.Names(s) != reference.Names(s))
      return "its stimulus " + std::to_string(s) + " is \"" + toolkit::FromShiftJis(set.Names(s)) + "\", that of \"" +
             referenceName + "\" is \"" + toolkit::FromShiftJis(reference.Names(s)) + "\"";
  return {};
}

// A stimulus name as a label line of the data file: each control byte (C0 or
// DEL) written as "?". A carriage return or Ctrl-Z would end the line early
// and shift every label after it; the others are invisible. Neither kind is
// ever a byte of a double-byte Shift-JIS character.
std::string LabelLine(std::string_view name) {
  std::string line(name);
  for (char& byte : line)
    if (static_cast<unsigned char>(byte) < 0x20 || byte == 0x7F) byte = '?';
  return line;
}

}  // namespace

analysis::DataFileParts MergedDataFile(const std::vector<experiment::SubjectResponses>& subjects,
                                       const std::vector<std::string>& sources) {
  const experiment::StimulusSet stimuli = subjects.empty() ? experiment::DesignedStimuli() : subjects.front().Stimuli;
  const int pairs = experiment::TrialCountFor(stimuli.Count);
  analysis::DataFileParts parts;
  std::string head = "Merged by orvik --merge from " + std::to_string(sources.size()) + " response files:";
  for (const std::string& source : sources) head += " " + toolkit::ToShiftJis(source);
  parts.head.push_back(std::move(head));
  parts.notes = {std::string(analysis::MergedSubjectLinesNote),
                 "Responses: pairs " + PairsText(stimuli.Count) +
                     "; 1 = the first stimulus of the pair preferred, 2 = the second."};
  for (std::size_t s = 0; s < subjects.size(); ++s) {
    analysis::DataFileParts::Subject& subject = parts.subjects.emplace_back();
    subject.labelLine = toolkit::IntegerText(s + 1, 2, '0') + " " + subjects[s].SubjectName;
    for (int k = 1; k <= pairs; ++k) subject.responses.push_back(subjects[s].Responses(k));
  }
  for (int i = 1; i <= stimuli.Count; ++i) parts.stimulusLabelLines.push_back(LabelLine(stimuli.Names(i)));
  return parts;
}

void MergeResponseFiles(const std::vector<std::string>& inputs, const std::string& output) {
  if (inputs.size() > static_cast<std::size_t>(analysis::MaxSubjects))
    throw toolkit::KitError("the analysis takes at most " + std::to_string(analysis::MaxSubjects) + " subjects; \"" +
                            inputs[analysis::MaxSubjects] + "\" is the " + std::to_string(analysis::MaxSubjects + 1) +
                            "st response file given");

  // A file given twice (a glob and a name, say) would count its subject twice.
  // Each name is looked up once; the pairs compare what was found.
  std::vector<toolkit::FileIdentity> identities;
  identities.reserve(inputs.size());
  for (const std::string& name : inputs) identities.emplace_back(name);
  for (std::size_t later = 1; later < inputs.size(); ++later)
    for (std::size_t earlier = 0; earlier < later; ++earlier) {
      if (!identities[later].SameAs(identities[earlier])) continue;
      toolkit::KitError error("a response file is given twice");
      error.NameFile(toolkit::DescribedFile("response file", inputs[later]));
      error.SetNote("it is response file " + std::to_string(earlier + 1) + ", \"" + inputs[earlier] +
                    "\"; give each subject's file once");
      throw error;
    }

  const toolkit::FileIdentity outputIdentity(output);
  std::vector<experiment::SubjectResponses> subjects;
  for (const std::string& name : inputs) {
    toolkit::TextInput input(toolkit::FileSpec::Named(name).As("response file"));
    if (input.IsSameFile(outputIdentity)) {
      toolkit::KitError error("the data file to write is one of the response files");
      error.NameFile(toolkit::DescribedFile("response file", name));
      error.SetNote("it is also given as --output; name another data file");
      throw error;
    }
    const std::string bytes = input.ReadAll(experiment::MaxResponseFileSize);
    try {
      subjects.push_back(experiment::ReadStudyResponseFile(bytes));
    } catch (toolkit::KitError& error) {
      error.NameFile(toolkit::DescribedFile("response file", name));
      throw;
    }
    // The presentation orders may differ (a counterbalanced study); the
    // stimuli, and so the pairs the responses belong to, may not.
    const std::string difference = SetDifference(subjects.back().Stimuli, subjects.front().Stimuli, inputs.front());
    if (!difference.empty()) {
      toolkit::KitError error("the response files are not of one stimulus set");
      error.NameFile(toolkit::DescribedFile("response file", name));
      error.SetNote(difference + "; merge the files of one study only");
      throw error;
    }
  }

  // A subject's session cannot be taken again: a response file left out of
  // the list is not replaced by the data file.
  if (IsResponseFile(output)) {
    toolkit::KitError error("the data file to write is a response file of the experiment");
    error.NameFile(toolkit::DescribedFile("data file", output));
    error.SetNote("it holds a subject's responses; name another data file");
    throw error;
  }

  toolkit::TextOutput out(toolkit::FileSpec::Named(output).As("data file"), nullptr,
                          toolkit::TextOutput::Replacement::WhenComplete);
  analysis::WriteDataFile(out, MergedDataFile(subjects, inputs));
  out.Close();
}

void NoteAResponseFileGivenAsData(toolkit::KitError& error, const std::string& dataFile) {
  if (dataFile == "-" || !error.File().starts_with("data file") || !IsResponseFile(dataFile)) return;
  const std::string hint =
      "it is a response file of the experiment: join the subjects' response files into a data file with "
      "orvik --merge, then analyse that";
  error.SetNote(error.Note().empty() ? hint : error.Note() + "; " + hint);
}

}  // namespace kit::study
