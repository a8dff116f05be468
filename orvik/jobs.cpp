#include "jobs.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "analysis_run.h"
#include "merge_job.h"
#include "report.h"
#include "scores_csv.h"
#include "text_file.h"
#include "workspace.h"

namespace {

FileSpec FileFor(const std::string& name) {
  return name == "-" ? FileSpec::Standard("-") : FileSpec::Named(name);
}

void PrintError(const KitError& error) { std::fprintf(stderr, "orvik: %s\n", DescribeError(error).c_str()); }

// The scores file and the plot file of a run may name neither the data file
// nor the report nor each other: the later file would silently replace the
// earlier. Thrown as the report over the data file is.
void ThrowOnSharedOutputs(const CommandLine& command) {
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
      if (files[earlier].name == "-" || !SameFile(files[later].name, files[earlier].name)) continue;
      InOutError error(io_code::SharingViolation);
      error.NameFile(DescribedFile(files[later].role, files[later].name));
      error.SetNote(std::string("it is the ") + files[earlier].role);
      throw error;
    }
  }
}

int RunBatch(const CommandLine& command, const PlotWriter& writePlot) {
  DataFileReading reading;
  try {
    ThrowOnSharedOutputs(command);
    RunAnalysis(TheWorkspace(), FileFor(command.names[0]), FileFor(command.names[1]), UserReportStyle(), &reading);
    PrintWarnings(reading);
    reading.warnings.clear();  // said once, whatever follows
    if (command.scoresCsv) {
      TextOutput csv(FileFor(*command.scoresCsv).As("scores file"), nullptr, TextOutput::Replacement::WhenComplete);
      csv.Write(ScoresCsv(TheWorkspace()));
      csv.Close();
    }
    if (command.plot) writePlot(TheWorkspace(), *command.plot);
    return 0;
  } catch (KitError& error) {
    NoteAResponseFileGivenAsData(error, command.names[0]);
    PrintWarnings(reading);
    PrintError(error);
    return 1;
  }
}

// The reading on standard output; the warnings there too, since they are
// what was asked for; an error that stops the reading on standard error.
int RunCheck(const std::string& dataFile) {
  DataFileReading reading;
  AnalysisWorkspace& workspace = TheWorkspace();
  auto printReading = [&] {
    std::printf("%s\n", reading.file.c_str());
    const std::string body = DescribeReading(reading, workspace);
    for (std::size_t start = 0, end; (end = body.find('\n', start)) != std::string::npos; start = end + 1)
      std::printf("  %.*s\n", static_cast<int>(end - start), body.data() + start);
    for (const DataFileWarning& warning : reading.warnings)
      std::printf("warning: %s\n", DescribeWarning(warning).c_str());
  };
  try {
    TextInput data(FileFor(dataFile).As("data file"));
    ReadDataFile(data, workspace, &reading);
    data.Close();
  } catch (KitError& error) {
    NoteAResponseFileGivenAsData(error, dataFile);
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

int RefuseSharedOutputs(const CommandLine& command) {
  if (command.job != Job::Batch) return 0;
  try {
    ThrowOnSharedOutputs(command);
    return 0;
  } catch (const KitError& error) {
    PrintError(error);
    return 1;
  }
}

std::string DescribeError(const KitError& error) {
  const std::string detail = error.Detail();
  return detail.empty() ? error.Text() : error.Text() + " (" + detail + ")";
}

void PrintWarnings(const DataFileReading& reading) {
  for (const DataFileWarning& warning : reading.warnings)
    std::fprintf(stderr, "orvik: warning: %s%s%s\n", reading.file.c_str(), reading.file.empty() ? "" : ", ",
                 DescribeWarning(warning).c_str());
}

std::optional<std::string> NoDisplayReason(const CommandLine& command) {
  if (command.job != Job::Window) return std::nullopt;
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

int ReportNoDisplay(const CommandLine& command, const std::string& reason) {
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

int RunCommandJob(const CommandLine& command, const PlotWriter& writePlot) {
  switch (command.job) {
    case Job::Help:
      std::fwrite(UsageText().data(), 1, UsageText().size(), stdout);
      return 0;
    case Job::Version:
      std::printf("orvik %s\n", KIT_VERSION);
      return 0;
    case Job::Batch:
      if (command.plot && !writePlot) break;
      return RunBatch(command, writePlot);
    case Job::Merge:
      try {
        MergeResponseFiles(command.names, command.output);
        return 0;
      } catch (const KitError& error) {
        PrintError(error);
        return 1;
      }
    case Job::Check:
      return RunCheck(command.names[0]);
    case Job::Window:
      break;
  }
  return ReportUsageProblem({"this job needs the window program"});
}
