#include "orvik/jobs.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/analysis_run.h"
#include "analysis/long_format.h"
#include "analysis/report.h"
#include "analysis/scores_csv.h"
#include "analysis/workspace.h"
#include "study/merge.h"
#include "toolkit/text_file.h"

namespace kit::orvik {

namespace {

toolkit::FileSpec FileFor(const std::string& name) {
  return name == "-" ? toolkit::FileSpec::Standard("-") : toolkit::FileSpec::Named(name);
}

void PrintError(const toolkit::KitError& error) { std::fprintf(stderr, "orvik: %s\n", DescribeError(error).c_str()); }

// The long format is read when --input says so, or without it for a name
// ending in .csv.
bool ReadsLongFormat(const OrvikCommandLine& command) {
  if (command.input) return *command.input == InputFormat::Long;
  return analysis::IsLongFormatName(command.names[0]);
}

void PrintLongWarnings(const analysis::LongFormatReading& reading) {
  for (const std::string& warning : reading.warnings)
    std::fprintf(stderr, "orvik: warning: %s%s%s\n", reading.file.c_str(), reading.file.empty() ? "" : ": ",
                 warning.c_str());
}

// The batch of the long format: the same run and outputs, with the study read
// by the long format's reader and the scores CSV showing whole labels.
int RunLongBatch(const OrvikCommandLine& command, analysis::AnalysisWorkspace& workspace,
                 const PlotWriter& writePlot) {
  analysis::LongFormatReading reading;
  const analysis::IncompleteSubjects incomplete =
      command.skipIncomplete ? analysis::IncompleteSubjects::LeftOut : analysis::IncompleteSubjects::Refused;
  toolkit::OutputGroup outputs;
  try {
    analysis::RunAnalysis(
        workspace, FileFor(command.names[0]), FileFor(command.names[1]), analysis::UserReportStyle(),
        [&](toolkit::TextInput& data, analysis::AnalysisWorkspace& w) {
          analysis::ReadLongFormat(data, w, incomplete, &reading);
          PrintLongWarnings(reading);
        },
        &outputs);
    if (command.scoresCsv) {
      toolkit::TextOutput csv(FileFor(*command.scoresCsv).As("scores file"), nullptr,
                              toolkit::TextOutput::Replacement::WhenComplete);
      csv.Write(analysis::ScoresCsv(workspace, {std::move(reading.stimuli), std::move(reading.analysed)}));
      csv.CloseInto(outputs);
    }
    if (command.plot) writePlot(workspace, *command.plot, outputs);
    outputs.Commit();
    return 0;
  } catch (toolkit::KitError& error) {
    try {
      outputs.Commit();
    } catch (const toolkit::KitError& renaming) {
      PrintError(renaming);
    }
    PrintError(error);
    return 1;
  }
}

int RunBatch(const OrvikCommandLine& command, analysis::AnalysisWorkspace& workspace, const PlotWriter& writePlot) {
  if (const int status = RefuseSharedOutputs(command); status != 0) return status;
  if (ReadsLongFormat(command)) return RunLongBatch(command, workspace, writePlot);
  analysis::DataFileReading reading;
  // Every output is written and synced first, then all replace their files
  // at once, with one sync of their folder.
  toolkit::OutputGroup outputs;
  try {
    analysis::RunAnalysis(workspace, FileFor(command.names[0]), FileFor(command.names[1]), analysis::UserReportStyle(),
                          &reading, &outputs);
    PrintWarnings(reading);
    reading.warnings.clear();  // said once, whatever follows
    if (command.scoresCsv) {
      toolkit::TextOutput csv(FileFor(*command.scoresCsv).As("scores file"), nullptr,
                              toolkit::TextOutput::Replacement::WhenComplete);
      csv.Write(analysis::ScoresCsv(workspace));
      csv.CloseInto(outputs);
    }
    if (command.plot) writePlot(workspace, *command.plot, outputs);
    outputs.Commit();
    return 0;
  } catch (toolkit::KitError& error) {
    // The outputs completed before the failure are kept, as they would be had
    // each been closed on its own: a report beside a plot that cannot be drawn.
    try {
      outputs.Commit();
    } catch (const toolkit::KitError& renaming) {
      PrintError(renaming);
    }
    study::NoteAResponseFileGivenAsData(error, command.names[0]);
    PrintWarnings(reading);
    PrintError(error);
    return 1;
  }
}

// The long format's reading on standard output, with every subject who has
// pairs missing; an error that stops the reading on standard error.
int RunLongCheck(const std::string& dataFile, analysis::AnalysisWorkspace& workspace) {
  analysis::LongFormatReading reading;
  auto printReading = [&] {
    std::printf("%s\n", reading.file.c_str());
    const std::string body = analysis::DescribeLongReading(reading);
    for (std::size_t start = 0, end; (end = body.find('\n', start)) != std::string::npos; start = end + 1)
      std::printf("  %.*s\n", static_cast<int>(end - start), body.data() + start);
  };
  try {
    toolkit::TextInput data(FileFor(dataFile).As("data file"));
    analysis::ReadLongFormat(data, workspace, analysis::IncompleteSubjects::LeftOut, &reading);
    data.Close();
  } catch (toolkit::KitError& error) {
    if (!reading.file.empty()) printReading();
    std::fflush(stdout);
    PrintError(error);
    return 1;
  }
  printReading();
  const std::size_t count = reading.incomplete.size();
  if (count == 0) {
    std::printf("reads cleanly: every subject judged every pair once\n");
    return 0;
  }
  std::printf("%zu incomplete subject%s\n", count, count == 1 ? "" : "s");
  return 1;
}

// The reading on standard output; the warnings there too, since they are
// what was asked for; an error that stops the reading on standard error.
int RunCheck(const std::string& dataFile, analysis::AnalysisWorkspace& workspace) {
  analysis::DataFileReading reading;
  auto printReading = [&] {
    std::printf("%s\n", reading.file.c_str());
    const std::string body = analysis::DescribeReading(reading, workspace);
    for (std::size_t start = 0, end; (end = body.find('\n', start)) != std::string::npos; start = end + 1)
      std::printf("  %.*s\n", static_cast<int>(end - start), body.data() + start);
    for (const analysis::DataFileWarning& warning : reading.warnings)
      std::printf("warning: %s\n", analysis::DescribeWarning(warning).c_str());
  };
  try {
    toolkit::TextInput data(FileFor(dataFile).As("data file"));
    analysis::ReadDataFile(data, workspace, &reading);
    data.Close();
  } catch (toolkit::KitError& error) {
    study::NoteAResponseFileGivenAsData(error, dataFile);
    if (!reading.file.empty()) printReading();
    std::fflush(stdout);
    PrintError(error);
    return 1;
  }
  printReading();
  const std::size_t count = reading.warnings.size();
  if (count == 0) {
    std::printf("reads cleanly: no warnings\n");
    return 0;
  }
  std::printf("%zu warning%s\n", count, count == 1 ? "" : "s");
  return 1;
}

bool IsSet(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

// `name` as a shell word.
std::string Quoted(const std::string& name) {
  const bool plain = !name.empty() && name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                              "0123456789._/+,:@%=-") == std::string::npos;
  if (plain) return name;
  std::string quoted = "'";
  for (char c : name) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

// The scores file and the plot file of a run may name neither the data file
// nor the report nor each other: the later file would silently replace the
// earlier. Refused as the report over the data file is.
int RefuseSharedOutputs(const OrvikCommandLine& command) {
  if (command.job != OrvikJob::Batch) return 0;
  struct Named {
    const char* role;
    std::string name;
  };
  std::vector<Named> files = {{"data file", command.names[0]}, {"report file", command.names[1]}};
  if (command.scoresCsv) files.push_back({"scores file", *command.scoresCsv});
  if (command.plot) files.push_back({"plot file", command.plot->file});
  for (std::size_t later = 2; later < files.size(); ++later) {
    if (files[later].name == "-") continue;
    for (std::size_t earlier = 0; earlier < later; ++earlier) {
      if (files[earlier].name == "-" || !toolkit::SameFile(files[later].name, files[earlier].name)) continue;
      toolkit::InOutError error(toolkit::io_code::SharingViolation);
      error.NameFile(toolkit::DescribedFile(files[later].role, files[later].name));
      error.SetNote(std::string("it is the ") + files[earlier].role);
      PrintError(error);
      return 1;
    }
  }
  return 0;
}

std::string DescribeError(const toolkit::KitError& error) {
  const std::string detail = error.Detail();
  return detail.empty() ? error.Text() : error.Text() + " (" + detail + ")";
}

void PrintWarnings(const analysis::DataFileReading& reading) {
  for (const analysis::DataFileWarning& warning : reading.warnings)
    std::fprintf(stderr, "orvik: warning: %s%s%s\n", reading.file.c_str(), reading.file.empty() ? "" : ", ",
                 analysis::DescribeWarning(warning).c_str());
}

std::optional<std::string> NoDisplayReason(const OrvikCommandLine& command) {
  if (command.job != OrvikJob::Window) return std::nullopt;
  if (IsSet("QT_QPA_PLATFORM") || IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY")) return std::nullopt;
  for (const std::string& option : command.windowSystemOptions)
    if (option == "-platform") return std::nullopt;
  return DisplaySettings();
}

std::string DisplaySettings() {
  std::string settings;
  for (const char* variable : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"}) {
    if (!IsSet(variable)) continue;
    if (!settings.empty()) settings += ", ";
    settings += std::string(variable) + "=" + std::getenv(variable);
  }
  return settings.empty() ? "DISPLAY and WAYLAND_DISPLAY are not set" : settings;
}

int ReportNoDisplay(const OrvikCommandLine& command, const std::string& reason) {
  // Window-system options can take values that read like names.
  const bool namesKnown = command.windowSystemOptions.empty();
  const std::string data = namesKnown && !command.names.empty() ? Quoted(command.names[0]) : "DATAFILE";
  const std::string report = namesKnown && command.names.size() > 1 ? Quoted(command.names[1]) : "REPORTFILE";
  std::fprintf(stderr,
               "orvik: no display can be opened for the analysis window: %s\n"
               "orvik: to run the analysis without a window: orvik --batch %s %s\n",
               reason.c_str(), data.c_str(), report.c_str());
  return 2;
}

int RunCommandJob(const OrvikCommandLine& command, analysis::AnalysisWorkspace& workspace,
                  const PlotWriter& writePlot) {
  switch (command.job) {
    case OrvikJob::Help:
      std::fwrite(UsageText().data(), 1, UsageText().size(), stdout);
      return 0;
    case OrvikJob::Version:
      std::printf("orvik %s\n", KIT_VERSION);
      return 0;
    case OrvikJob::Batch:
      if (command.plot && !writePlot) break;
      return RunBatch(command, workspace, writePlot);
    case OrvikJob::Merge:
      try {
        study::MergeResponseFiles(command.names, command.output);
        return 0;
      } catch (const toolkit::KitError& error) {
        PrintError(error);
        return 1;
      }
    case OrvikJob::Check:
      if (ReadsLongFormat(command)) return RunLongCheck(command.names[0], workspace);
      return RunCheck(command.names[0], workspace);
    case OrvikJob::Window:
      break;
  }
  return ReportUsageProblem({"this job needs the window program"});
}

}  // namespace kit::orvik
