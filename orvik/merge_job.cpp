/*
 * Merges per-subject response files into one data file. MergeResponseFiles reads the inputs in
 * order, refuses any that is the output, and parses each with ReadResponseFile. Only after that
 * does MergedDataFile build the whole text, which is then written. That text is a header naming
 * the sources, the stimulus and subject counts, a numbered name line and a response line for each
 * subject, and then the stimulus names, with every line ended by CR LF. Every error names the file
 * it concerns.
 */
#include "merge_job.h"

#include <charconv>
#include <string_view>
#include <cstdio>

#include "errors.h"
#include "shift_jis.h"
#include "stimulus_set.h"
#include "text_file.h"
#include "workspace.h"

namespace {

// Appends the decimal digits, zero-padded on the left to `width`: 7 with width 2 gives "07", and
// width 0 adds no padding.
void AppendWhole(std::string& out, int value, int width) {
  char digits[16];
  auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  const auto length = static_cast<int>(end - digits);
  if (length < width) out.append(static_cast<std::size_t>(width - length), '0');
  out.append(digits, end);
}

// The bytes with each carriage return and Ctrl-Z as "?". Either would cut the
// data file's line there (a carriage return ends a line, Ctrl-Z the content),
// and what follows would be read as other data. Neither is a byte of a
// double-byte Shift-JIS character.
std::string OnOneLine(std::string_view bytes) {
  std::string line(bytes);
  for (char& byte : line)
    if (byte == '\r' || byte == '\x1a') byte = '?';
  return line;
}

// The same error with the file it concerns in front of its text.
[[noreturn]] void ThrowAbout(const std::string& file, const KitError& error) {
  throw KitError("response file \"" + file + "\": " + error.Text(), error.Where());
}

}  // namespace

std::string MergedDataFile(const std::vector<SubjectResponses>& subjects, const std::vector<std::string>& sources) {
  std::string out = "Merged by orvik --merge from " + std::to_string(sources.size()) + " response files:";
  // Each source name is converted to Shift-JIS and kept on the header's single line.
  for (const std::string& source : sources) out += " " + OnOneLine(ToShiftJis(source));
  out += "\r\n/\r\n";
  AppendWhole(out, StimulusCount, 0);
  out += ' ';
  AppendWhole(out, static_cast<int>(subjects.size()), 0);
  out += "\r\nSubject lines: a two-digit number, a space, the subject's name.\r\n"
         "Responses: pairs (1,2) (1,3) ... (7,8); 1 = the first stimulus of the pair preferred, 2 = the second.\r\n";
  for (std::size_t s = 0; s < subjects.size(); ++s) {
    // Subjects are numbered from 1 in their input order, at least two digits wide.
    AppendWhole(out, static_cast<int>(s + 1), 2);
    out += ' ';
    out += OnOneLine(subjects[s].SubjectName);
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
  // Too many inputs are refused before any file is read, and the message names the first file past
  // the limit, inputs[MaxSubjects].
  if (inputs.size() > static_cast<std::size_t>(MaxSubjects))
    throw KitError("the analysis takes at most " + std::to_string(MaxSubjects) + " subjects; \"" +
                   inputs[MaxSubjects] + "\" is the " + std::to_string(MaxSubjects + 1) +
                   "st response file given");

  std::vector<SubjectResponses> subjects;
  for (const std::string& name : inputs) {
    std::string bytes;
    try {
      TextInput input(FileSpec::Named(name));
      // Checked before the input is read, so an input that is also the output fails before
      // anything is written.
      if (input.IsSameFile(output)) throw KitError("it is also the output; name another data file");
      bytes = input.ReadAll();
    } catch (const KitError& error) {
      ThrowAbout(name, error);
    }
    // A separate try, so a parse failure is reported with the file's name just as a read failure
    // is.
    try {
      subjects.push_back(ReadResponseFile(bytes));
    } catch (const KitError& error) {
      ThrowAbout(name, error);
    }
  }

  // Built only after every input has been parsed, so a failing input leaves the output file
  // unopened.
  const std::string content = MergedDataFile(subjects, inputs);
  try {
    TextOutput out(FileSpec::Named(output), nullptr);
    out.Write(content);
    out.Close();
  } catch (const KitError& error) {
    throw KitError("data file \"" + output + "\": " + error.Text(), error.Where());
  }
}
