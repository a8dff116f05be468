/*
 * Draws the progress line for ProgressLine. Report, under the mutex, restarts the clock when the
 * phase changes and skips drawing until `delay` has passed or while the last redraw is closer than
 * `interval`. It then builds the text with Text and writes it after a carriage return. shownCells_
 * keeps the widest line drawn since the last clear, so a shorter line pads over the old one and
 * ClearLocked knows how much to blank. Done and the destructor clear the line and forget the
 * phase, so the next report starts its phase afresh.
 */
#include "toolkit/progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "toolkit/integer_text.h"

namespace kit::toolkit {

namespace {

// False only for a UTF-8 continuation byte (10xxxxxx), so each character is counted once, at its
// lead byte.
bool StartsCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

// The cells of UTF-8 text on a terminal: one for ASCII, two for anything else.
std::size_t Cells(std::string_view text) {
  std::size_t cells = 0;
  for (char byte : text)
    if (StartsCharacter(byte)) cells += static_cast<unsigned char>(byte) < 0x80 ? 1 : 2;
  return cells;
}

// The longest start of `text` of at most `cells` cells, whole characters only.
std::string_view FirstCells(std::string_view text, std::size_t cells) {
  std::size_t used = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (!StartsCharacter(text[at])) continue;
    const std::size_t width = static_cast<unsigned char>(text[at]) < 0x80 ? 1 : 2;
    if (used + width > cells) return text.substr(0, at);
    used += width;
  }
  return text;
}

}  // namespace

ProgressLine::ProgressLine(Settings settings) : settings_(std::move(settings)) {}

ProgressLine::~ProgressLine() { Done(); }

void ProgressLine::Report(std::string_view phase, double fraction) {
  if (!settings_.terminal) return;
  std::lock_guard lock(mutex_);
  const auto now = settings_.now();
  if (phase != phase_) {
    ClearLocked();
    phase_ = phase;
    started_ = now;
    drawnOnce_ = false;
  }
  if (now - started_ < settings_.delay) return;
  if (drawnOnce_ && now - drawn_ < settings_.interval) return;
  const std::string text = Text(settings_.prefix, phase_, fraction, now - started_, settings_.columns);
  const std::size_t cells = Cells(text);
  std::string line = "\r" + text;
  // A 30-cell line after a 40-cell one gets 10 spaces, so no tail of the old text is left;
  // shownCells_ stays 40 until a clear.
  if (cells < shownCells_) line.append(shownCells_ - cells, ' ');
  settings_.write(line);
  shownCells_ = std::max(shownCells_, cells);
  drawn_ = now;
  drawnOnce_ = true;
}

void ProgressLine::Done() {
  if (!settings_.terminal) return;
  std::lock_guard lock(mutex_);
  ClearLocked();
  phase_.clear();
}

void ProgressLine::ClearLocked() {
  if (shownCells_ == 0) return;
  settings_.write("\r" + std::string(shownCells_, ' ') + "\r");
  shownCells_ = 0;
}

std::string ProgressLine::TimeLeftText(double seconds) {
  // Negative times count as zero; 59.2 s rounds up to 60 and reads "about 1 min".
  const auto whole = static_cast<long long>(std::ceil(std::max(seconds, 0.0)));
  std::string text = "about ";
  if (whole < 60) {
    text += IntegerText(whole) + " s";
  } else if (whole < 3600) {
    text += IntegerText(whole / 60) + " min";
    // Seconds show only below ten minutes: 200 s gives "3 min 20 s", 1500 s just "25 min".
    if (whole < 600 && whole % 60 != 0) text += " " + IntegerText(whole % 60) + " s";
  } else {
    text += IntegerText(whole / 3600) + " h";
    if (whole % 3600 / 60 != 0) text += " " + IntegerText(whole % 3600 / 60) + " min";
  }
  return text + " left";
}

std::string ProgressLine::Text(std::string_view prefix, std::string_view phase, double fraction,
                               std::chrono::duration<double> elapsed, int columns) {
  // NaN and anything outside 0..1 are taken as the nearest end.
  const double done = fraction > 0 ? std::min(fraction, 1.0) : 0.0;
  std::string tail = ": " + IntegerText(static_cast<long long>(std::floor(done * 100))) + "%";
  // With 25% done after 4 s, the rest takes 4 * 0.75 / 0.25 = 12 s; at 0 or 1 no time is shown,
  // which also avoids dividing by zero.
  if (done > 0 && done < 1) tail += ", " + TimeLeftText(elapsed.count() * (1 - done) / done);
  const std::size_t width = static_cast<std::size_t>(std::max(columns - 1, 0));
  const std::size_t fixed = Cells(prefix) + Cells(tail);
  std::string text(prefix);
  if (fixed + Cells(phase) <= width) {
    text += phase;
  } else if (fixed + 3 < width) {
    text += FirstCells(phase, width - fixed - 3);
    text += "...";
  }
  text += tail;
  return std::string(FirstCells(text, width));
}

ProgressLine::Settings StandardErrorProgress(std::string prefix) {
  ProgressLine::Settings settings;
  settings.terminal = isatty(STDERR_FILENO) == 1;
  settings.write = [](std::string_view bytes) { std::fwrite(bytes.data(), 1, bytes.size(), stderr); };
  settings.prefix = std::move(prefix);
  winsize size{};
  if (settings.terminal && ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
    settings.columns = size.ws_col;
  return settings;
}

}  // namespace kit::toolkit
