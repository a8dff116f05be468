#include "merge_job.h"

#include <charconv>
#include <cstdio>

#include "errors.h"
#include "shift_jis.h"
#include "stimulus_set.h"
#include "text_file.h"
#include "workspace.h"

namespace {

void AppendWhole(std::string& out, int value, int width) {
  char digits[16];
  auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  const auto length = static_cast<int>(end - digits);
  if (length < width) out.append(static_cast<std::size_t>(width - length), '0');
  out.append(digits, end);
}

std::string Described(const char* role, const std::string& name) { return std::string(role) + " \"" + name + "\""; }

}  // namespace

std::string MergedDataFile(const std::vector<SubjectResponses>& subjects, const std::vector<std::string>& sources) {
  std::string out = "Merged by orvik --merge from " + std::to_string(sources.size()) + " response files:";
  for (const std::string& source : sources) out += " " + ToShiftJis(source);
  out += "\r\n/\r\n";
  AppendWhole(out, StimulusCount, 0);
  out += ' ';
  AppendWhole(out, static_cast<int>(subjects.size()), 0);
  out += "\r\nSubject lines: a two-digit number, a space, the subject's name.\r\n"
         "Responses: pairs (1,2) (1,3) ... (7,8); 1 = the first stimulus of the pair preferred, 2 = the second.\r\n";
  for (std::size_t s = 0; s < subjects.size(); ++s) {
    AppendWhole(out, static_cast<int>(s + 1), 2);
    out += ' ';
    out += subjects[s].SubjectName;
    out += "\r\n";
    for (int k = 1; k <= TrialCount; ++k) {
      if (k > 1) out += ' ';
      AppendWhole(out, subjects[s].Responses(k), 0);
    }
    out += "\r\n";
  }
  for (int i = 1; i <= StimulusCount; ++i) {
    out += StimulusNames(i);
    out += "\r\n";
  }
  return out;
}

void MergeResponseFiles(const std::vector<std::string>& inputs, const std::string& output) {
  if (inputs.size() > static_cast<std::size_t>(MaxSubjects))
    throw KitError("the analysis takes at most " + std::to_string(MaxSubjects) + " subjects; \"" +
                   inputs[MaxSubjects] + "\" is the " + std::to_string(MaxSubjects + 1) +
                   "st response file given");

  std::vector<SubjectResponses> subjects;
  for (const std::string& name : inputs) {
    TextInput input(FileSpec::Named(name).As("response file"));
    if (input.IsSameFile(output)) {
      KitError error("the data file to write is one of the response files");
      error.NameFile(Described("response file", name));
      error.SetNote("it is also given as --output; name another data file");
      throw error;
    }
    const std::string bytes = input.ReadAll();
    try {
      subjects.push_back(ReadResponseFile(bytes));
    } catch (KitError& error) {
      error.NameFile(Described("response file", name));
      throw;
    }
  }

  TextOutput out(FileSpec::Named(output).As("data file"), nullptr, TextOutput::Replacement::WhenComplete);
  out.Write(MergedDataFile(subjects, inputs));
  out.Close();
}
