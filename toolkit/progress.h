#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace kit::toolkit {

// How far a long piece of work has got, told to whatever shows it. The work
// reports; it never learns whether, or how, anything is shown.
class Progress {
 public:
  virtual ~Progress() = default;
  // `fraction` (0 to 1) of `phase` is done. A phase other than the one
  // reported last starts anew. Called from any thread, and often: an
  // observer keeps it cheap.
  virtual void Report(std::string_view phase, double fraction) = 0;
  // The work reported so far is over, done or failed: whatever showed it
  // goes. What follows (a warning, an error) may then be written where it
  // was shown.
  virtual void Done() = 0;
};

// Progress as one line on a terminal:
//   orvik: reading data file "panel.csv": 42%, about 12 s left
// drawn with a carriage return and redrawn in place, and cleared by Done().
// A phase shows only once it has run for `delay`, and is redrawn at most once
// an `interval`; the time left is the time the phase has taken so far,
// scaled by the share still to do. Where the line goes is not a terminal,
// nothing is ever written. Safe to call from several threads at once.
class ProgressLine final : public Progress {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  using Writer = std::function<void(std::string_view bytes)>;

  struct Settings {
    bool terminal = false;  // false: Report and Done write nothing
    Writer write;
    Clock now = [] { return std::chrono::steady_clock::now(); };
    std::string prefix;  // before the phase, such as "orvik: "
    int columns = 80;    // the terminal's width: the line keeps to one less
    std::chrono::milliseconds delay{500};
    std::chrono::milliseconds interval{100};
  };

  explicit ProgressLine(Settings settings);
  // Clears the line, as Done() does.
  ~ProgressLine() override;
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  void Report(std::string_view phase, double fraction) override;
  void Done() override;

  // The line's text, without the carriage return: the prefix, the phase, the
  // whole percent done (rounded down) and, once something is done, the time
  // left. A phase too long for `columns` - 1 cells is cut and ends in "...";
  // a character beyond ASCII is counted as two cells, as a terminal shows
  // most of them.
  static std::string Text(std::string_view prefix, std::string_view phase, double fraction,
                          std::chrono::duration<double> elapsed, int columns);

  // "about 12 s left", "about 3 min 20 s left", "about 25 min left", "about
  // 2 h 5 min left", for a time in seconds (rounded up to whole seconds).
  static std::string TimeLeftText(double seconds);

 private:
  void ClearLocked();

  const Settings settings_;
  std::mutex mutex_;
  std::string phase_;
  std::chrono::steady_clock::time_point started_{};
  std::chrono::steady_clock::time_point drawn_{};
  bool drawnOnce_ = false;
  std::size_t shownCells_ = 0;  // the cells the line covers now, 0 when cleared
};

// A progress line on standard error, drawn only when standard error is a
// terminal, as wide as that terminal says (80 columns when it does not).
ProgressLine::Settings StandardErrorProgress(std::string prefix);

}  // namespace kit::toolkit
