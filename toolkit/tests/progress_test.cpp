/*
 * Tests the terminal progress line in two layers. The static functions Text and TimeLeftText
 * compose one line from a phase, the share done, the elapsed time and the terminal width. A
 * ProgressLine object decides when to draw that line. Drawing tests inject a FakeTerminal through
 * Settings: its write callback records every string sent, and its now callback returns a clock the
 * test moves by hand, so timing rules are checked without waiting. The rules are: nothing is drawn
 * unless the output is a terminal; a phase shows only half a second after it starts; redraws come
 * at most every tenth of a second; each redraw starts with a carriage return and pads over a
 * longer previous line; and Done, a new phase or the destructor blanks the line.
 */
#include "toolkit/progress.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "testing/named_cases.h"

namespace kit::toolkit {

namespace {

using namespace std::chrono_literals;
using test_support::CaseName;
using test_support::NamedCases;

// One case for ProgressLine::Text: the phase, the share done, the seconds elapsed, the terminal
// width, and the exact line expected.
struct TextCase {
  const char* name;
  const char* phase;
  double fraction;
  double elapsedSeconds;
  int columns;
  const char* expected;
};

class ProgressLineText : public test_support::NamedCaseTest<TextCase> {};

TEST_P(ProgressLineText, ShowsThePhaseTheShareDoneAndTheTimeLeft) {
  const TextCase& c = GetParam();
  EXPECT_EQ(ProgressLine::Text("orvik: ", c.phase, c.fraction, std::chrono::duration<double>(c.elapsedSeconds),
                               c.columns),
            c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ProgressLineText,
    NamedCases<TextCase>({
        {"NothingDoneHasNoTimeLeft", "bootstrap", 0, 3, 80, "orvik: bootstrap: 0%"},
        {"AQuarterAfterTenSecondsLeavesThirty", "bootstrap", 0.25, 10, 80, "orvik: bootstrap: 25%, about 30 s left"},
        {"ThePercentIsRoundedDown", "bootstrap", 0.999, 99.9, 80, "orvik: bootstrap: 99%, about 1 s left"},
        {"AllDoneHasNoTimeLeft", "bootstrap", 1, 20, 80, "orvik: bootstrap: 100%"},
        {"MoreThanAllIsAll", "bootstrap", 1.5, 20, 80, "orvik: bootstrap: 100%"},
        {"LessThanNothingIsNothing", "bootstrap", -0.5, 20, 80, "orvik: bootstrap: 0%"},
        {"NotANumberIsNothing", "bootstrap", std::numeric_limits<double>::quiet_NaN(), 20, 80, "orvik: bootstrap: 0%"},
        {"ALongPhaseIsCutToTheWidthWithDots", "reading data file \"/home/someone/studies/2024/panel_responses.csv\"",
         0.5, 10, 60, "orvik: reading data file \"/home/so...: 50%, about 10 s left"},
        {"APhaseThatFitsExactlyIsWhole", "reading data file \"abcdefgh.csv\"", 0.5, 10, 62,
         "orvik: reading data file \"abcdefgh.csv\": 50%, about 10 s left"},
        {"APhaseOneCellTooLongIsCut", "reading data file \"abcdefgh.csv\"", 0.5, 10, 61,
         "orvik: reading data file \"abcdefgh....: 50%, about 10 s left"},
        {"WideCharactersTakeTwoCellsAndAreNotSplit", "reading data file \"回答データ一覧表.csv\"", 0.5, 10, 55,
         "orvik: reading data file \"回...: 50%, about 10 s left"},
        {"ATerminalTooNarrowForThePhaseShowsWhatFits", "bootstrap", 0.5, 10, 20, "orvik: : 50%, about"},
    }),
    CaseName);

TEST(ProgressLineTimeLeft, InSecondsMinutesOrHours) {
  struct Case {
    double seconds;
    const char* expected;
  };
  // A positive fraction of a second shows as 1 s, but 59.5 s already counts as a minute. Under ten
  // minutes both minutes and seconds show. From ten minutes on, only minutes show, so 1530 s,
  // which is 25.5 min, gives 25. From an hour on, hours and minutes show, so 7500 s gives 2 h 5
  // min. Negative times show as 0 s.
  const Case cases[] = {
      {0, "about 0 s left"},          {0.2, "about 1 s left"},        {59, "about 59 s left"},
      {59.5, "about 1 min left"},      {200, "about 3 min 20 s left"}, {599, "about 9 min 59 s left"},
      {600, "about 10 min left"},      {1530, "about 25 min left"},    {3600, "about 1 h left"},
      {7500, "about 2 h 5 min left"},  {-3, "about 0 s left"},
  };
  for (const Case& c : cases) EXPECT_EQ(ProgressLine::TimeLeftText(c.seconds), c.expected) << c.seconds << " s";
}

// A terminal for the line: what it was sent, and a clock the test sets.
struct FakeTerminal {
  std::vector<std::string> writes;
  // Starts at the clock's epoch; tests only ever add to it.
  std::chrono::steady_clock::time_point now{};

  // The lambdas capture this, so the FakeTerminal must outlive any ProgressLine built from these
  // settings. Passing false stands for an output that is not a terminal.
  ProgressLine::Settings Settings(bool terminal = true) {
    ProgressLine::Settings settings;
    settings.terminal = terminal;
    settings.write = [this](std::string_view bytes) { writes.emplace_back(bytes); };
    settings.now = [this] { return now; };
    settings.prefix = "orvik: ";
    return settings;
  }
};

TEST(ProgressLineDrawing, NothingIsWrittenWhereTheLineIsNotATerminal) {
  FakeTerminal terminal;
  {
    ProgressLine line(terminal.Settings(false));
    // A hundred reports a tenth of a second apart, far past the half-second delay, followed by a
    // new phase and Done, must still write nothing.
    for (int step = 0; step <= 100; ++step) {
      terminal.now += 100ms;
      line.Report("bootstrap", step / 100.0);
    }
    line.Report("reading", 0.5);
    line.Done();
  }
  EXPECT_TRUE(terminal.writes.empty()) << terminal.writes.front();
}

TEST(ProgressLineDrawing, APhaseShowsAfterHalfASecondAndIsRedrawnInPlaceThenCleared) {
  FakeTerminal terminal;
  ProgressLine line(terminal.Settings());
  // The first report starts the phase's clock. At 499 ms it is still too early to draw; at exactly
  // 500 ms the line is drawn. Half done after 0.5 s leaves about 1 s.
  line.Report("bootstrap", 0);
  terminal.now += 499ms;
  line.Report("bootstrap", 0.1);
  EXPECT_TRUE(terminal.writes.empty()) << "drawn before half a second: " << terminal.writes.front();
  terminal.now += 1ms;
  line.Report("bootstrap", 0.5);
  terminal.now += 500ms;
  line.Report("bootstrap", 0.99);
  line.Done();
  line.Done();  // nothing left to clear
  // Both drawn lines are 37 characters long, so the clearing write is 37 spaces between two
  // carriage returns.
  const std::vector<std::string> expected = {
      "\rorvik: bootstrap: 50%, about 1 s left",
      "\rorvik: bootstrap: 99%, about 1 s left",
      "\r" + std::string(37, ' ') + "\r",
  };
  EXPECT_EQ(terminal.writes, expected);
}

TEST(ProgressLineDrawing, AShorterLineIsPaddedOverTheLongerOne) {
  FakeTerminal terminal;
  ProgressLine line(terminal.Settings());
  line.Report("bootstrap", 0);
  terminal.now += 500ms;
  // 1% done after 0.5 s projects 50 s in all.
  line.Report("bootstrap", 0.01);  // 49.5 s left
  terminal.now += 100ms;
  line.Report("bootstrap", 1);
  ASSERT_EQ(terminal.writes.size(), 2u);
  EXPECT_EQ(terminal.writes[0], "\rorvik: bootstrap: 1%, about 50 s left");
  // The 100% line is 22 characters against 37 before it, so 15 spaces follow it to cover the old
  // tail, and no closing return is written.
  EXPECT_EQ(terminal.writes[1], "\rorvik: bootstrap: 100%" + std::string(15, ' '));
  line.Done();
  EXPECT_EQ(terminal.writes.back(), "\r" + std::string(37, ' ') + "\r");
}

TEST(ProgressLineDrawing, RedrawsAtMostTenTimesASecond) {
  FakeTerminal terminal;
  std::vector<std::chrono::steady_clock::time_point> drawnAt;
  ProgressLine::Settings settings = terminal.Settings();
  // This write records only the clock reading at each draw.
  settings.write = [&](std::string_view) { drawnAt.push_back(terminal.now); };
  ProgressLine line(settings);
  const auto start = terminal.now;
  // A report every 5 ms for 3 s: one redraw a tenth of a second once half a
  // second has passed, from 0.5 s to 3 s, 26 in all.
  for (int step = 0; step * 5 <= 3000; ++step) {
    terminal.now = start + std::chrono::milliseconds(step * 5);
    line.Report("reading data file \"d.csv\"", step * 5 / 3000.0);
  }
  ASSERT_EQ(drawnAt.size(), 26u);
  // The first draw lands exactly at 500 ms, and no two draws are less than 100 ms apart.
  EXPECT_EQ(drawnAt.front() - start, 500ms);
  for (std::size_t at = 1; at < drawnAt.size(); ++at)
    EXPECT_GE(drawnAt[at] - drawnAt[at - 1], 100ms) << "redraw " << at;
}

TEST(ProgressLineDrawing, ANewPhaseClearsTheLineAndWaitsItsOwnHalfSecond) {
  FakeTerminal terminal;
  ProgressLine line(terminal.Settings());
  line.Report("reading", 0);
  terminal.now += 600ms;
  line.Report("reading", 0.5);
  terminal.now += 100ms;
  // The change of phase at 700 ms clears the 35-character reading line. Bootstrap then waits its
  // own 500 ms, counted from its first report.
  line.Report("bootstrap", 0);
  terminal.now += 400ms;
  line.Report("bootstrap", 0.2);
  const std::vector<std::string> expected = {"\rorvik: reading: 50%, about 1 s left", "\r" + std::string(35, ' ') + "\r"};
  EXPECT_EQ(terminal.writes, expected);
  terminal.now += 100ms;
  line.Report("bootstrap", 0.25);
  // At 500 ms into bootstrap with 25% done, 2 s in all is projected; the 1.5 s left is shown as 2
  // s.
  EXPECT_EQ(terminal.writes.back(), "\rorvik: bootstrap: 25%, about 2 s left");
}

TEST(ProgressLineDrawing, APhaseReportedAgainAfterDoneStartsAnew) {
  FakeTerminal terminal;
  ProgressLine line(terminal.Settings());
  line.Report("reading", 0);
  terminal.now += 1s;
  line.Report("reading", 0.5);
  line.Done();
  const std::size_t written = terminal.writes.size();
  terminal.now += 100ms;
  // After Done, the same phase name counts as new. 100 ms later is inside its fresh half second,
  // so nothing is drawn.
  line.Report("reading", 0.6);
  EXPECT_EQ(terminal.writes.size(), written) << "drawn again before half a second: " << terminal.writes.back();
}

TEST(ProgressLineDrawing, TheDestructorClearsALineStillShown) {
  FakeTerminal terminal;
  {
    ProgressLine line(terminal.Settings());
    line.Report("reading", 0);
    terminal.now += 1s;
    line.Report("reading", 0.5);
  }
  ASSERT_EQ(terminal.writes.size(), 2u);
  // Leaving the scope while a line is shown must blank its 35 characters, as Done would.
  EXPECT_EQ(terminal.writes.back(), "\r" + std::string(35, ' ') + "\r");
}

// Reports from several threads at once, as the bootstrap's workers make them:
// each redraw is written whole, one at a time.
TEST(ProgressLineDrawing, ReportsFromSeveralThreadsAreDrawnOneWholeLineAtATime) {
  std::atomic<long long> ticks{0};
  std::vector<std::string> writes;
  std::atomic<int> writing{0};
  bool overlapped = false;
  ProgressLine::Settings settings;
  settings.terminal = true;
  // The clock moves one millisecond on each call from any thread, so time advances with the number
  // of reports.
  settings.now = [&] { return std::chrono::steady_clock::time_point(std::chrono::milliseconds(ticks++)); };
  // writes and overlapped are plain variables touched only in here. The test relies on
  // ProgressLine calling write from one thread at a time, and counts the callers inside write to
  // detect any overlap.
  settings.write = [&](std::string_view bytes) {
    if (writing++ != 0) overlapped = true;
    writes.emplace_back(bytes);
    --writing;
  };
  {
    ProgressLine line(settings);
    // The threads are declared after line, so the jthreads join before line is destroyed. Every
    // report therefore ends before the destructor clears the line.
    std::vector<std::jthread> threads;
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([&] {
        for (int step = 0; step < 5000; ++step) line.Report("bootstrap", step / 5000.0);
      });
  }
  EXPECT_FALSE(overlapped);
  ASSERT_GT(writes.size(), 2u);
  for (const std::string& write : writes) EXPECT_EQ(write.front(), '\r');
  EXPECT_EQ(writes.back().back(), '\r');  // cleared at the end
}

}  // namespace

}  // namespace kit::toolkit
