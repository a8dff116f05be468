#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "analysis/long_format.h"
#include "analysis/workspace.h"
#include "fuzz/finding.h"
#include "toolkit/csv.h"
#include "toolkit/errors.h"

// Arbitrary bytes as a long-format file. A KitError is the answer to bytes
// that are not a complete study. A study that reads must hold 2 to 20 stimuli,
// one subject or more and responses of 1, 2 or 0 (a tie), as many ties as the
// reading counted, and must read back the same
// from the file that writes it plainly: one row per pair of each subject in
// the report's order, header first, every label quoted as the CSV writer
// quotes it, in UTF-8, and read as UTF-8 (the encoding is known; which one
// a file of odd characters reads better in is a guess, and the guess may
// differ once the labels are written in UTF-8). Read with incomplete
// subjects left out, the same bytes must give the same study.

namespace {

using kit::analysis::AnalysisWorkspace;

std::string Plain(const AnalysisWorkspace& w, const kit::analysis::LongFormatReading& reading) {
  std::string csv = "subject,left_label,right_label,choice\n";
  for (int s = 1; s <= w.SubjectCount; ++s) {
    int k = 0;
    for (int i = 1; i < w.StimulusCount; ++i)
      for (int j = i + 1; j <= w.StimulusCount; ++j) {
        ++k;
        csv += kit::toolkit::CsvField(reading.analysed[static_cast<std::size_t>(s - 1)]) + "," +
               kit::toolkit::CsvField(reading.stimuli[static_cast<std::size_t>(i - 1)]) + "," +
               kit::toolkit::CsvField(reading.stimuli[static_cast<std::size_t>(j - 1)]) + "," +
               (w.Responses(s, k) == 1   ? "left"
                : w.Responses(s, k) == 2 ? "right"
                                         : "tie") +
               "\n";
      }
  }
  return csv;
}

void CheckSame(const AnalysisWorkspace& a, const AnalysisWorkspace& b, const std::string& what,
               std::string_view input) {
  if (a.StimulusCount != b.StimulusCount || a.SubjectCount != b.SubjectCount || a.PairCount != b.PairCount)
    Finding(what + ": other counts\n" + Shown(input));
  for (int s = 1; s <= a.SubjectCount; ++s) {
    if (a.SubjectLabels(s).Bytes() != b.SubjectLabels(s).Bytes())
      Finding(what + ": subject " + std::to_string(s) + " has another label\n" + Shown(input));
    for (int k = 1; k <= a.PairCount; ++k)
      if (a.Responses(s, k) != b.Responses(s, k))
        Finding(what + ": subject " + std::to_string(s) + ", pair " + std::to_string(k) + " differs\n" +
                Shown(input));
  }
  for (int i = 1; i <= a.StimulusCount; ++i)
    if (a.StimulusLabels(i).Bytes() != b.StimulusLabels(i).Bytes())
      Finding(what + ": stimulus " + std::to_string(i) + " has another label\n" + Shown(input));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  auto read = std::make_unique<AnalysisWorkspace>();
  kit::analysis::LongFormatReading reading;
  try {
    kit::analysis::ReadLongContent(input, *read, kit::analysis::IncompleteSubjects::Refused, &reading);
  } catch (const kit::toolkit::KitError&) {
    return 0;
  }
  if (read->StimulusCount < 2 || read->StimulusCount > kit::analysis::MaxStimuli || read->SubjectCount < 1 ||
      static_cast<std::size_t>(read->SubjectCount) != reading.analysed.size() ||
      static_cast<std::size_t>(read->StimulusCount) != reading.stimuli.size())
    Finding("counts out of range: " + std::to_string(read->StimulusCount) + " stimuli, " +
            std::to_string(read->SubjectCount) + " subjects\n" + Shown(input));
  std::int64_t ties = 0;
  for (int s = 1; s <= read->SubjectCount; ++s)
    for (int k = 1; k <= read->PairCount; ++k) {
      const int code = read->Responses(s, k);
      if (code != 1 && code != 2 && code != kit::analysis::ResponseRows::Tie)
        Finding("a response other than 1, 2 or a tie\n" + Shown(input));
      ties += code == kit::analysis::ResponseRows::Tie;
    }
  if (ties != reading.ties)
    Finding(std::to_string(reading.ties) + " ties counted, " + std::to_string(ties) + " in the responses\n" +
            Shown(input));

  auto leftOut = std::make_unique<AnalysisWorkspace>();
  kit::analysis::ReadLongContent(input, *leftOut, kit::analysis::IncompleteSubjects::LeftOut);
  CheckSame(*read, *leftOut, "read with incomplete subjects left out", input);

  const std::string plain = Plain(*read, reading);
  auto again = std::make_unique<AnalysisWorkspace>();
  try {
    kit::analysis::ReadLongContent(plain, *again, kit::analysis::IncompleteSubjects::Refused, nullptr,
                                   kit::analysis::DataEncoding::Utf8);
  } catch (const kit::toolkit::KitError& error) {
    Finding(std::string("the plain file does not read back: ") + error.what() + "\n" + Shown(plain));
  }
  CheckSame(*read, *again, "read back from the plain file", plain);
  return 0;
}
