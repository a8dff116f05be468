/*
 * Times the analysis of the largest sample study at several depths. These are the full run through
 * files, reading and computing from memory, the same plus formatting every report block to
 * /dev/null, a 1000-replicate bootstrap on one and two threads, and the batch program as a
 * separate process. Each benchmark keeps one heap-allocated workspace across its iterations. It
 * passes a result to DoNotOptimize so that the measured work is not dropped.
 */
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "analysis/analysis_run.h"
#include "analysis/bootstrap.h"
#include "analysis/data_file.h"
#include "analysis/dual_scaling.h"
#include "analysis/report.h"

namespace kit::analysis {

// The whole analysis of the largest study (20 stimuli, 50 subjects).

namespace {

const std::string LargestStudy = std::string(KIT_SOURCE_DIR) + "/analysis/tests/data/max_20x50.txt";

void WholeRunThroughFiles(benchmark::State& state) {
  // The process id keeps this temporary report's name apart from that of any other benchmark
  // process running at the same time.
  const std::string report =
      (std::filesystem::temp_directory_path() / ("analysis_bench_" + std::to_string(getpid()))).string();
  // The same workspace is shared by every iteration, so each run writes over the state the
  // previous one left.
  auto workspace = std::make_unique<AnalysisWorkspace>();
  for (auto _ : state) {
    RunAnalysis(*workspace, toolkit::FileSpec::Named(LargestStudy), toolkit::FileSpec::Named(report), ReportStyle{});
    benchmark::DoNotOptimize(workspace->Eigenvalues);
  }
  std::filesystem::remove(report);
}
BENCHMARK(WholeRunThroughFiles)->Unit(benchmark::kMicrosecond);

void ReadAndCompute(benchmark::State& state) {
  std::ifstream in(LargestStudy, std::ios::binary);
  // The file is read once before the loop, so the timing covers parsing from memory and not disk
  // access.
  const std::string content{std::istreambuf_iterator<char>(in), {}};
  auto workspace = std::make_unique<AnalysisWorkspace>();
  for (auto _ : state) {
    ReadDataContent(content, *workspace);
    RecodeAndDesign(*workspace);
    ComputeDominance(*workspace);
    ComputeSolutions(*workspace);
    ComputeScores(*workspace);
    benchmark::DoNotOptimize(workspace->SubjectScores);
  }
}
BENCHMARK(ReadAndCompute)->Unit(benchmark::kMicrosecond);

// The run without touching the file system: content in memory, the report
// formatted in full and written to /dev/null.
void ReadComputeAndReport(benchmark::State& state) {
  std::ifstream in(LargestStudy, std::ios::binary);
  const std::string content{std::istreambuf_iterator<char>(in), {}};
  auto workspace = std::make_unique<AnalysisWorkspace>();
  // The report stays open across iterations, so each iteration adds another full report to
  // /dev/null; no input file is attached.
  toolkit::TextOutput report(toolkit::FileSpec::Named("/dev/null"), nullptr);
  for (auto _ : state) {
    WriteInputLine(report, LargestStudy);
    ReadDataContent(content, *workspace);
    WriteResponseBlock(report, *workspace);
    RecodeAndDesign(*workspace);
    WriteDesignBlock(report, *workspace);
    ComputeDominance(*workspace);
    WriteDominanceBlock(report, *workspace);
    ComputeSolutions(*workspace);
    WriteEigenvalueBlock(report, *workspace, ReportStyle{});
    ComputeScores(*workspace);
    WriteSubjectScoreBlock(report, *workspace);
    WriteStimulusScoreBlock(report, *workspace);
  }
  report.Close();
}
BENCHMARK(ReadComputeAndReport)->Unit(benchmark::kMicrosecond);

// B = 1000 replicates of the largest study, on 1 and on 2 threads.
void Bootstrap1000(benchmark::State& state) {
  const std::string report =
      (std::filesystem::temp_directory_path() / ("analysis_bench_boot_" + std::to_string(getpid()))).string();
  auto workspace = std::make_unique<AnalysisWorkspace>();
  // One full run outside the timed loop fills the workspace. Its report file is removed at once,
  // and only the subject rows and the study configuration are kept for the replicates.
  RunAnalysis(*workspace, toolkit::FileSpec::Named(LargestStudy), toolkit::FileSpec::Named(report), ReportStyle{});
  std::filesystem::remove(report);
  const SubjectRows rows = SubjectRowsOf(*workspace);
  const Configuration study = StudyConfiguration(*workspace);
  for (auto _ : state) {
    const BootstrapRun run =
        RunBootstrap(rows, study, {.replicates = 1000, .seed = 1, .threads = static_cast<int>(state.range(0))});
    benchmark::DoNotOptimize(Summarise(run));
  }
}
BENCHMARK(Bootstrap1000)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// `orvik --batch` as a whole process, from spawning it to its exit; the figure
// includes loading the program and its libraries.
void BatchProcess(benchmark::State& state) {
  const std::string report =
      (std::filesystem::temp_directory_path() / ("analysis_bench_process_" + std::to_string(getpid()))).string();
  std::string program = ORVIK_PROGRAM;
  std::string batch = "--batch";
  std::string data = LargestStudy;
  std::string out = report;
  // posix_spawn takes an array of writable strings, so the arguments are copied into locals whose
  // data() can be passed. The array ends with the null pointer that posix_spawn expects.
  char* argv[] = {program.data(), batch.data(), data.data(), out.data(), nullptr};
  for (auto _ : state) {
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv, environ) != 0) {
      state.SkipWithError("cannot start orvik");
      break;
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Death by a signal or a non-zero exit status stops the benchmark with an error instead of
    // timing a failed run.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("orvik --batch failed");
      break;
    }
  }
  std::filesystem::remove(report);
}
BENCHMARK(BatchProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

}  // namespace kit::analysis
