#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "experiment/stimulus_file.h"
#include "experiment/trials.h"

namespace kit::experiment {

// A whole session for a subject around the trials: instructions before them,
// practice trials that are written nowhere, the trial number on screen, a
// pause between Next and the following pair, and a screen that thanks the
// subject at the end. A study file holds the settings that every subject's
// session shares, so each subject's command line only adds a seed and a log:
//
//   # the fruit study, spring term
//   stimuli = fruits.txt            relative to the study file
//   instructions = instructions.txt
//   practice = 2                    0 to 10 practice trials
//   progress = yes                  "3 / 28" at the top right
//   interval_ms = 500               0 to 10000, a blank screen
//   fixation = yes                  a "+" during the interval
//   thanks = ありがとうございました
//   fullscreen = yes
//
// UTF-8, one `key = value` a line; blank lines and lines whose first
// character other than a space is `#` are passed over. Space around the key
// and the value is not part of them. Each key is also an option of the
// program, which overrides the file.

constexpr int MaxPracticeTrials = 10;
constexpr int MaxIntervalMilliseconds = 10000;
// A study file or an instructions file is text a person writes; anything
// larger than this is not one.
constexpr std::size_t MaxStudyFileSize = 64 * 1024;
constexpr std::size_t MaxInstructionsFileSize = 64 * 1024;
inline constexpr std::string_view DefaultThanks = "ありがとうございました";

// Each setting of a session as one source gives it, or not at all. File
// names are as they will be opened: a study file's are taken relative to the
// study file's folder.
struct SessionKeys {
  std::optional<std::string> stimuli;
  std::optional<std::string> instructions;
  std::optional<int> practice;
  std::optional<bool> progress;
  std::optional<int> intervalMs;
  std::optional<bool> fixation;
  std::optional<std::string> thanks;  // UTF-8
  std::optional<bool> fullscreen;

  // Whether any setting is given.
  bool Any() const;
};

// The keys, as a study file spells them: stimuli, instructions, practice,
// progress, interval_ms, fixation, thanks, fullscreen.
std::span<const std::string_view> SessionKeyNames();

// Sets `key` (a study file's spelling) from `value`. Returns why that cannot
// be done ("practice takes a whole number from 0 to 10: \"12\""), or an empty
// text when it was done. File names are taken as they stand.
std::string SetSessionKey(SessionKeys& keys, std::string_view key, std::string_view value);

// The settings of a study file's text. A file name that is not absolute is
// taken relative to `folder` (as it stands; empty for the current folder).
// Throws KitError with the line and the reason for an unknown key, a key given
// twice, a line without `=`, a bad value or text that is not UTF-8.
SessionKeys ReadStudyFile(std::string_view utf8, const std::string& folder);

// Each setting of `options`, and those of `file` that `options` leaves out.
SessionKeys Overlay(const SessionKeys& file, const SessionKeys& options);

// The session as the experiment window runs it.
struct Session {
  std::string instructions;  // UTF-8 text; empty: no instructions screen
  int practice = 0;
  bool progress = false;
  int intervalMs = 0;
  bool fixation = false;
  std::string thanks{DefaultThanks};
  bool fullscreen = false;
};

// The session from its settings, with the text of the instructions already
// read; `studyFile` says whether a study file gave them, which makes the
// window cover the screen unless `fullscreen` says no.
Session SessionFrom(const SessionKeys& keys, std::string instructionsText, bool studyFile);

// What a command line asks of a study; all empty for the eight fruits in
// their fixed order.
struct StudyOptions {
  std::string stimuliFile;            // the study's own stimuli
  std::optional<std::uint64_t> seed;  // a shuffled balanced order
  std::string logFile;                // the response-time log
  std::string studyFile;              // the session's settings
  // The session options as given, over those of the study file; their
  // `stimuli` is left out here, it is stimuliFile.
  SessionKeys session;

  // Whether the window runs a whole session rather than the trials alone: a
  // study file or any session option.
  bool IsSession() const { return !studyFile.empty() || session.Any(); }
};

class ExperimentRun;

// Everything a study needs before a window opens, in this order: the study
// file read (its names relative to its folder) under the options; the
// stimulus file read, each picture checked by `pictureCheck`, and `run` given
// its stimuli and the balanced order for the seed (with a seed alone, the
// eight fruits in a shuffled order); the instructions read; the stimulus,
// study and instructions files kept intact in `run`; a log that already holds
// something refused (RefuseFilledLog). Returns the session. Creates no file;
// with no options, `run` is left as it is. Throws KitError at the first
// refusal, naming the file by its role (`stimulus file "s.txt"`).
Session PrepareStudy(const StudyOptions& options, ExperimentRun& run, const ImageCheck& pictureCheck);

// The text of an instructions file: UTF-8 (a byte-order mark dropped), line
// ends as LF, space at the ends of the whole text dropped. Throws KitError
// with the line of a byte sequence that is not UTF-8 or of a control
// character other than a tab.
std::string InstructionsText(std::string_view bytes);

// `count` practice pairs of `stimuli` stimuli: different pairs (as long as
// there are any left, then again from the start), each with its sides drawn,
// from std::mt19937_64 seeded from `seed` (a fixed seed without one) through
// a stream of their own, so they do not foretell the real trials.
std::vector<TTrial> PracticePairs(int stimuli, int count, std::optional<std::uint64_t> seed);

// "3 / 28": the trial on screen of the trials of the run.
std::string ProgressText(int trial, int total);

}  // namespace kit::experiment
