#include "orvik/jobs.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/analysis_run.h"
#include "analysis/bootstrap.h"
#include "analysis/long_format.h"
#include "analysis/report.h"
#include "analysis/scores_csv.h"
#include "analysis/workspace.h"
#include "study/merge.h"
#include "toolkit/display.h"
#include "toolkit/text_file.h"

namespace kit::orvik {

namespace {

toolkit::FileSpec FileFor(const std::string& name) {
  return name == "-" ? toolkit::FileSpec::Standard("-") : toolkit::FileSpec::Named(name);
}

void PrintError(const toolkit::KitError& error) { std::fprintf(stderr, "orvik: %s\n", error.OneLine().c_str()); }

// Ends the progress shown for a piece of work when the work ends, by an error
// too, so that its line is gone before a warning or an error is written.
class ProgressEnd {
 public:
  explicit ProgressEnd(toolkit::Progress* progress) : progress_(progress) {}
  ~ProgressEnd() {
    if (progress_ != nullptr) progress_->Done();
  }
  ProgressEnd(const ProgressEnd&) = delete;
  ProgressEnd& operator=(const ProgressEnd&) = delete;

 private:
  toolkit::Progress* progress_;
};

// Reads the long format from `data` with its progress shown as the share of
// the file read.
void ReadLongFormatShown(toolkit::TextInput& data, analysis::AnalysisWorkspace& workspace,
                         analysis::IncompleteSubjects incomplete, analysis::LongFormatReading& reading,
                         analysis::DataEncoding encoding, toolkit::Progress* progress) {
  {
    const ProgressEnd shown(progress);
    data.ReportProgress(progress, "reading " + data.Described());
    analysis::ReadLongFormat(data, workspace, incomplete, &reading, encoding);
  }
  data.ReportProgress(nullptr, {});
}

// The threads of a bootstrap: the two cores the kit is made for. The results
// do not depend on it.
constexpr int BootstrapThreads = 2;

// "3, 17, 40 (replicate 3: keeps no solution)": the first ten failed
// replicates by number, and why the first failed.
std::string FailedReplicates(const analysis::BootstrapRun& run) {
  constexpr int shown = 10;
  std::string text;
  int listed = 0;
  int first = -1;
  for (int b = 0; b < run.replicates; ++b) {
    if (!run.Failed(b)) continue;
    if (first < 0) first = b;
    if (listed == shown) {
      text += ", ...";
      break;
    }
    text += (listed++ == 0 ? "" : ", ") + std::to_string(b + 1);
  }
  return text + " (replicate " + std::to_string(first + 1) + ": " + run.failures[static_cast<std::size_t>(first)] +
         ")";
}

// A number for the summary on standard error: 4 significant digits, without
// the C library's locale.
std::string Short(long double value) {
  char text[32];
  auto [end, error] =
      std::to_chars(text, text + sizeof text, static_cast<double>(value), std::chars_format::general, 4);
  return error == std::errc() ? std::string(text, end) : std::string("?");
}

// The bootstrap of a completed run. Its failures leave the report and the
// scores file as written: they are the study's own results. With a figure of
// two kept dimensions, `ellipses` receives each stimulus's confidence ellipse
// in them.
int RunBootstrapJob(const BootstrapRequest& request, const std::optional<FigureExport>& figure,
                    const analysis::AnalysisWorkspace& workspace, const analysis::StudyLabels& labels,
                    toolkit::OutputGroup& outputs, std::vector<analysis::ConfidenceEllipse>& ellipses,
                    toolkit::Progress* progress) {
  if (workspace.SubjectCount < analysis::FewestSubjectsForBootstrap)
    std::fprintf(stderr,
                 "orvik: warning: bootstrap: only %d subjects to draw from, fewer than %d: the standard errors, "
                 "intervals and ellipses say little\n",
                 workspace.SubjectCount, analysis::FewestSubjectsForBootstrap);
  const analysis::BootstrapRun run = [&] {
    const ProgressEnd shown(progress);
    return analysis::RunBootstrap(
        analysis::SubjectRowsOf(workspace), analysis::StudyConfiguration(workspace),
        {.replicates = request.replicates, .seed = request.seed, .threads = BootstrapThreads, .progress = progress});
  }();
  const int failed = run.FailedCount();
  if (2 * failed > run.replicates) {
    std::fprintf(stderr,
                 "orvik: bootstrap: %d of %d replicates failed, more than half, so there are no bootstrap results: "
                 "%s\n",
                 failed, run.replicates, FailedReplicates(run).c_str());
    return 1;
  }
  if (failed > 0)
    std::fprintf(stderr, "orvik: warning: bootstrap: %d of %d replicates failed and are left out: %s\n", failed,
                 run.replicates, FailedReplicates(run).c_str());
  const analysis::BootstrapSummary summary = analysis::Summarise(run);
  // A figure of a dimension the study does not keep is refused when it is drawn.
  if (figure && std::max(figure->dim1, figure->dim2) <= workspace.SolutionCount)
    ellipses = analysis::ConfidenceEllipses(run, figure->dim1, figure->dim2);
  if (request.csv) {
    toolkit::TextOutput csv(FileFor(*request.csv).As("bootstrap file"), nullptr,
                            toolkit::TextOutput::Replacement::WhenComplete);
    csv.Write(analysis::BootstrapCsv(summary, labels.stimuli.empty() ? analysis::StimulusLabelsUtf8(workspace) : labels.stimuli));
    csv.CloseInto(outputs);
    return 0;
  }
  std::fprintf(stderr,
               "orvik: bootstrap: %d replicates of the %d subjects, seed %llu: eta2 (standard error) "
               "[2.5%% and 97.5%% percentiles]\n",
               run.replicates, workspace.SubjectCount, static_cast<unsigned long long>(request.seed));
  for (std::size_t d = 0; d < summary.solutions.size(); ++d) {
    const analysis::BootstrapEstimate& e = summary.solutions[d];
    std::fprintf(stderr, "orvik:   solution %zu: %s (%s) [%s, %s]\n", d + 1, Short(e.estimate).c_str(),
                 Short(e.standardError).c_str(), Short(e.low).c_str(), Short(e.high).c_str());
  }
  std::fprintf(stderr, "orvik: (--bootstrap-csv FILE writes these and the stimulus scores' as CSV)\n");
  return 0;
}

void PrintLongWarnings(const analysis::LongFormatReading& reading) {
  for (const std::string& warning : reading.warnings)
    std::fprintf(stderr, "orvik: warning: %s%s%s\n", reading.file.c_str(), reading.file.empty() ? "" : ": ",
                 warning.c_str());
}

int RunBatch(const OrvikCommandLine& command, analysis::AnalysisWorkspace& workspace, const PlotWriter& writePlot,
             const FigureWriter& writeFigure, toolkit::Progress* progress) {
  if (const int status = RefuseSharedOutputs(command); status != 0) return status;
  const bool longFormat = ReadsLongFormat(command.names[0], command.input);
  analysis::DataFileReading reading;
  analysis::LongFormatReading longReading;
  // Every output is written and synced first, then all replace their files
  // at once, with one sync of their folder.
  toolkit::OutputGroup outputs;
  try {
    analysis::StudyLabels labels;
    if (longFormat) {
      const analysis::IncompleteSubjects incomplete =
          command.skipIncomplete ? analysis::IncompleteSubjects::LeftOut : analysis::IncompleteSubjects::Refused;
      analysis::RunAnalysis(
          workspace, FileFor(command.names[0]), FileFor(command.names[1]), analysis::UserReportStyle(),
          [&](toolkit::TextInput& data, analysis::AnalysisWorkspace& w) {
            ReadLongFormatShown(data, w, incomplete, longReading, command.encoding, progress);
            PrintLongWarnings(longReading);
          },
          &outputs);
      labels = {std::move(longReading.stimuli), std::move(longReading.analysed)};
    } else {
      analysis::RunAnalysis(workspace, FileFor(command.names[0]), FileFor(command.names[1]),
                            analysis::UserReportStyle(), &reading, command.encoding, &outputs);
      PrintWarnings(reading);
      reading.warnings.clear();  // said once, whatever follows
      labels = analysis::WholeLabels(workspace, reading);
    }
    if (command.scoresCsv) {
      toolkit::TextOutput csv(FileFor(*command.scoresCsv).As("scores file"), nullptr,
                              toolkit::TextOutput::Replacement::WhenComplete);
      analysis::WriteScoresCsv(csv, workspace, labels);
      csv.CloseInto(outputs);
    }
    std::vector<analysis::ConfidenceEllipse> ellipses;
    if (command.bootstrap) {
      if (const int status =
              RunBootstrapJob(*command.bootstrap, command.figure, workspace, labels, outputs, ellipses, progress);
          status != 0) {
        outputs.Commit();
        return status;
      }
    }
    if (command.plot) writePlot(workspace, *command.plot, outputs);
    if (command.figure)
      for (const std::string& warning : writeFigure(workspace, labels, *command.figure, ellipses, outputs))
        std::fprintf(stderr, "orvik: warning: %s\n", warning.c_str());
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
    if (!longFormat) {
      study::NoteAResponseFileGivenAsData(error, command.names[0]);
      PrintWarnings(reading);
    }
    PrintError(error);
    return 1;
  }
}

// The analysis of a file that reads, as the batch computes it, its report
// written nowhere: what would fail the batch fails the check with the same
// message. 1 with the message printed when it fails, else 0.
int ComputedAsTheBatch(analysis::AnalysisWorkspace& workspace) {
  try {
    toolkit::TextOutput nowhere(toolkit::FileSpec::Named("/dev/null").As("report file"), nullptr);
    analysis::ComputeAndReport(workspace, nowhere, analysis::UserReportStyle());
  } catch (const toolkit::KitError& error) {
    std::fflush(stdout);
    PrintError(error);
    return 1;
  }
  return 0;
}

// The long format's reading on standard output, with every subject who has
// pairs missing; an error that stops the reading on standard error. Without
// `skipIncomplete` an incomplete subject is what fails the batch, and the
// check ends in their count; with it they are left out as the batch leaves
// them out, with its warning. The warnings of the reading go to standard
// output, as the data file's do. A study that reads is computed as the batch
// computes it, its report written nowhere.
int RunLongCheck(const std::string& dataFile, analysis::DataEncoding encoding, bool skipIncomplete,
                 analysis::AnalysisWorkspace& workspace, toolkit::Progress* progress) {
  analysis::LongFormatReading reading;
  std::vector<std::string> warnings;
  auto printReading = [&] {
    std::printf("%s\n", reading.file.c_str());
    const std::string body = analysis::DescribeLongReading(reading);
    for (std::size_t start = 0, end; (end = body.find('\n', start)) != std::string::npos; start = end + 1)
      std::printf("  %.*s\n", static_cast<int>(end - start), body.data() + start);
    // The left-out warning is the batch's with --skip-incomplete; without it
    // the incomplete subjects are what the check ends in.
    for (std::size_t w = 0; w < reading.warnings.size(); ++w)
      if (skipIncomplete || static_cast<int>(w) != reading.leftOutWarning) warnings.push_back(reading.warnings[w]);
    for (const std::string& warning : warnings) std::printf("warning: %s\n", warning.c_str());
  };
  try {
    toolkit::TextInput data(FileFor(dataFile).As("data file"));
    ReadLongFormatShown(data, workspace, analysis::IncompleteSubjects::LeftOut, reading, encoding, progress);
    data.Close();
  } catch (toolkit::KitError& error) {
    if (!reading.file.empty()) printReading();
    std::fflush(stdout);
    PrintError(error);
    return 1;
  }
  printReading();
  const std::size_t incomplete = reading.incomplete.size();
  if (skipIncomplete || incomplete == 0) {
    if (ComputedAsTheBatch(workspace) != 0) return 1;
  }
  const bool refused = !skipIncomplete && incomplete > 0;
  if (refused) std::printf("%zu incomplete subject%s\n", incomplete, incomplete == 1 ? "" : "s");
  if (!warnings.empty()) std::printf("%zu warning%s\n", warnings.size(), warnings.size() == 1 ? "" : "s");
  if (refused || !warnings.empty()) return 1;
  std::printf("reads cleanly: every subject judged every pair once\n");
  return 0;
}

// The reading on standard output; the warnings there too, since they are
// what was asked for; an error that stops the reading on standard error. A
// file that reads is computed as the batch computes it, its report written
// nowhere: what would fail the batch fails the check with the same message.
int RunCheck(const std::string& dataFile, analysis::DataEncoding encoding, analysis::AnalysisWorkspace& workspace) {
  analysis::DataFileReading reading;
  auto printReading = [&] {
    std::printf("%s\n", reading.file.c_str());
    if (!reading.encoding.empty()) std::printf("  read as %s\n", reading.encoding.c_str());
    const std::string body = analysis::DescribeReading(reading, workspace);
    for (std::size_t start = 0, end; (end = body.find('\n', start)) != std::string::npos; start = end + 1)
      std::printf("  %.*s\n", static_cast<int>(end - start), body.data() + start);
    for (const analysis::DataFileWarning& warning : reading.warnings)
      std::printf("warning: %s\n", analysis::DescribeWarning(warning).c_str());
  };
  try {
    toolkit::TextInput data(FileFor(dataFile).As("data file"));
    analysis::ReadDataFile(data, workspace, &reading, encoding);
    data.Close();
  } catch (toolkit::KitError& error) {
    study::NoteAResponseFileGivenAsData(error, dataFile);
    if (!reading.file.empty()) printReading();
    std::fflush(stdout);
    PrintError(error);
    return 1;
  }
  printReading();
  if (ComputedAsTheBatch(workspace) != 0) return 1;
  const std::size_t count = reading.warnings.size();
  if (count == 0) {
    std::printf("reads cleanly: no warnings\n");
    return 0;
  }
  std::printf("%zu warning%s\n", count, count == 1 ? "" : "s");
  return 1;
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

// The scores, bootstrap, plot and figure files of a run may name neither the
// data file nor the report nor each other: the later file would silently
// replace the earlier. Refused as the report over the data file is.
int RefuseSharedOutputs(const OrvikCommandLine& command) {
  if (command.job != OrvikJob::Batch) return 0;
  struct Named {
    const char* role;
    std::string name;
  };
  std::vector<Named> files = {{"data file", command.names[0]}, {"report file", command.names[1]}};
  if (command.scoresCsv) files.push_back({"scores file", *command.scoresCsv});
  if (command.plot) files.push_back({"plot file", command.plot->file});
  if (command.figure) files.push_back({"figure file", command.figure->file});
  if (command.bootstrap && command.bootstrap->csv) files.push_back({"bootstrap file", *command.bootstrap->csv});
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

void PrintWarnings(const analysis::DataFileReading& reading) {
  for (const analysis::DataFileWarning& warning : reading.warnings)
    std::fprintf(stderr, "orvik: warning: %s%s%s\n", reading.file.c_str(), reading.file.empty() ? "" : ", ",
                 analysis::DescribeWarning(warning).c_str());
}

std::optional<std::string> NoDisplayReason(const OrvikCommandLine& command) {
  if (command.job != OrvikJob::Window) return std::nullopt;
  if (toolkit::DisplayNamedInEnvironment()) return std::nullopt;
  for (const std::string& option : command.windowSystemOptions)
    if (option == "-platform") return std::nullopt;
  return toolkit::DisplaySettings();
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

namespace {

// The cause of a write to standard output that failed before its end, where
// it is known.
int lostStandardOutput = 0;

int RunJob(const OrvikCommandLine& command, analysis::AnalysisWorkspace& workspace, const PlotWriter& writePlot,
           const FigureWriter& writeFigure, toolkit::Progress* progress) {
  switch (command.job) {
    case OrvikJob::Help:
      // Longer than the stream's buffer: a write that fails midway drops the
      // rest, and its cause is known only now.
      if (std::fwrite(UsageText().data(), 1, UsageText().size(), stdout) != UsageText().size())
        lostStandardOutput = errno;
      return 0;
    case OrvikJob::Version:
      std::printf("orvik %s\n", KIT_VERSION);
      return 0;
    case OrvikJob::Batch:
      if ((command.plot && !writePlot) || (command.figure && !writeFigure)) break;
      return RunBatch(command, workspace, writePlot, writeFigure, progress);
    case OrvikJob::Merge:
      try {
        study::MergeResponseFiles(command.names, command.output);
        return 0;
      } catch (const toolkit::KitError& error) {
        PrintError(error);
        return 1;
      }
    case OrvikJob::Check:
      if (ReadsLongFormat(command.names[0], command.input))
        return RunLongCheck(command.names[0], command.encoding, command.skipIncomplete, workspace, progress);
      return RunCheck(command.names[0], command.encoding, workspace);
    case OrvikJob::Window:
      break;
  }
  return ReportUsageProblem({"this job needs the window program"});
}

}  // namespace

int FinishStandardStreams(int status) {
  int lost = std::fflush(stdout) != 0 ? errno : 0;
  // The stream keeps that a write failed, not why.
  if (lost == 0 && std::ferror(stdout)) lost = lostStandardOutput != 0 ? lostStandardOutput : EIO;
  if (lost != 0) {
    toolkit::InOutError error = toolkit::ErrorFromErrno(lost);
    error.NameFile("standard output");
    PrintError(error);
  }
  if (std::fflush(stderr) != 0 || std::ferror(stderr)) lost = lost != 0 ? lost : EIO;
  return lost != 0 && status == 0 ? 1 : status;
}

int RunCommandJob(const OrvikCommandLine& command, analysis::AnalysisWorkspace& workspace,
                  const PlotWriter& writePlot, const FigureWriter& writeFigure, toolkit::Progress* progress) {
  // Memory that runs out is an error of the job like any other: the stack
  // unwinds, so every output not yet committed removes its new file and the
  // old files stay; the message is written without taking memory.
  try {
    return FinishStandardStreams(RunJob(command, workspace, writePlot, writeFigure, progress));
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {  // a store asked to grow beyond what can be addressed
  }
  if (progress != nullptr) progress->Done();
  std::fflush(stdout);
  std::fputs("orvik: out of memory: the job needs more memory than this process may use; no file was replaced\n",
             stderr);
  return FinishStandardStreams(1);
}

}  // namespace kit::orvik
