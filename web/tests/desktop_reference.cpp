// What the desktop program does, for the browser's tests to compare with:
//
//   desktop_reference schedules
//       reads lines "N SEED" (SEED a whole number, or "-" for none) from
//       standard input and writes for each one line
//       "N SEED: L R,L R,...; L R,..." (the order of trials, then the first
//       ten practice pairs, which every smaller count of practice pairs
//       begins with)
//   desktop_reference log STUDY SEED SUBJECT ANSWERS LOG RESPONSES
//       runs the trials of the study file STUDY with SEED for SUBJECT through
//       the desktop program's run state, answering trial t by the t-th letter
//       of ANSWERS (l or r), and leaves its response-time log in LOG and its
//       response file in RESPONSES
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include "experiment/balanced_schedule.h"
#include "experiment/experiment_run.h"
#include "experiment/session.h"
#include "toolkit/errors.h"

namespace {

using namespace kit::experiment;

std::optional<std::uint64_t> SeedOf(const std::string& text) {
  if (text == "-") return std::nullopt;
  std::uint64_t seed = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed);
  if (error != std::errc() || end != text.data() + text.size()) throw std::invalid_argument("bad seed " + text);
  return seed;
}

int Schedules() {
  int stimuli = 0;
  std::string seedText;
  while (std::cin >> stimuli >> seedText) {
    const std::optional<std::uint64_t> seed = SeedOf(seedText);
    const TrialOrder order = BalancedSchedule(stimuli, seed);
    std::string line = std::to_string(stimuli) + " " + seedText + ":";
    for (int t = 1; t <= order.Trials; ++t)
      line += (t == 1 ? " " : ",") + std::to_string(order.Entries(t).Left) + " " + std::to_string(order.Entries(t).Right);
    line += ";";
    bool first = true;
    for (const TTrial& pair : PracticePairs(stimuli, MaxPracticeTrials, seed)) {
      line += (first ? " " : ",") + std::to_string(pair.First) + " " + std::to_string(pair.Second);
      first = false;
    }
    std::cout << line << '\n';
  }
  return 0;
}

int Log(char** argv) {
  StudyOptions options;
  options.studyFile = argv[0];
  options.seed = SeedOf(argv[1]);
  const std::string subject = argv[2];
  const std::string answers = argv[3];
  ExperimentRun run;
  PrepareStudy(options, run, [](const std::string&) { return std::string(); });
  run.UseLog(argv[4], options.seed);
  run.CreateResponseFile(argv[5]);
  run.Start(subject);
  for (char answer : answers) {
    if (run.Phase() != RunPhase::Trials) break;
    run.PairShown();
    run.Respond(answer == 'r');
  }
  run.CloseResponseFile();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "schedules" && argc == 2) return Schedules();
    if (mode == "log" && argc == 8) return Log(argv + 2);
  } catch (const kit::toolkit::KitError& error) {
    std::fprintf(stderr, "desktop_reference: %s\n", error.OneLine().c_str());
    return 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "desktop_reference: %s\n", error.what());
    return 1;
  }
  std::fputs("usage: desktop_reference schedules < N-SEED-LINES\n"
             "       desktop_reference log STUDY SEED SUBJECT ANSWERS LOG RESPONSES\n",
             stderr);
  return 2;
}
