/*
 * Reads a study's session settings from a UTF-8 KEY = VALUE file, lays the command-line options
 * over them, and turns the result into a Session with defaults. PrepareStudy drives the path:
 * SessionKeysOf gathers the keys, a stimulus file or a seed gives the run its stimuli and a
 * balanced schedule, each file read is passed to run.KeepIntact, the instructions are read, and a
 * filled response-time log is refused. SetSessionKey is where every value is checked.
 * PracticePairs draws practice trials from the seed on a stream of its own.
 */
#include "experiment/session.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <filesystem>
#include <random>

#include "experiment/balanced_schedule.h"
#include "experiment/experiment_run.h"
#include "experiment/response_time_log.h"
#include "toolkit/errors.h"
#include "toolkit/integer_text.h"
#include "toolkit/line_ends.h"
#include "toolkit/shift_jis.h"
#include "toolkit/text_file.h"

namespace kit::experiment {

namespace {

// The position of a name here indexes setOn in ReadStudyFile, and AllKeys lists the keys in this
// order.
constexpr std::array<std::string_view, 8> KeyNames{
    "stimuli", "instructions", "practice", "progress", "interval_ms", "fixation", "thanks", "fullscreen",
};

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Only spaces and tabs are trimmed: "  a b\t" gives "a b", and an all-blank text gives an empty
// view.
std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The cast keeps the bytes of multi-byte UTF-8 characters, 0x80 and up, from counting as control
// bytes where char is signed.
bool IsControl(char byte) { return static_cast<unsigned char>(byte) < 0x20 || byte == 0x7F; }

std::string AllKeys() {
  std::string list;
  for (std::string_view name : KeyNames) list += (list.empty() ? "" : ", ") + std::string(name);
  return list;
}

// A whole number from `low` to `high`, written in decimal digits alone.
std::optional<int> WholeNumber(std::string_view text, int low, int high) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars accepts a leading minus, so "-0" would parse as 0 and pass the range; the front
  // check refuses it. It takes no plus sign or blanks, and overflow sets an error.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || text.front() == '-' ||
      value < low || value > high)
    return std::nullopt;
  return value;
}

std::optional<bool> YesOrNo(std::string_view text) {
  if (text == "yes") return true;
  if (text == "no") return false;
  return std::nullopt;
}

[[noreturn]] void Refuse(int line, std::string why) {
  throw toolkit::KitError(std::move(why), toolkit::InputPlace{line, {}, {}});
}

}  // namespace

bool SessionKeys::Any() const {
  return stimuli || instructions || practice || progress || intervalMs || fixation || thanks || fullscreen;
}

std::span<const std::string_view> SessionKeyNames() { return KeyNames; }

std::string SetSessionKey(SessionKeys& keys, std::string_view key, std::string_view value) {
  // An empty result means the value was taken; otherwise it is the reason. A refused number or
  // yes/no value leaves that key unset, and a value refused before the lambdas leaves the key as
  // it was.
  if (std::ranges::find(KeyNames, key) == KeyNames.end())
    return "unknown key " + Quoted(key) + "; the keys are " + AllKeys();
  if (value.empty()) return std::string(key) + " has no value";
  if (!toolkit::IsUtf8(value)) return "the value of " + std::string(key) + " is not UTF-8 text";
  if (std::ranges::any_of(value, IsControl))
    return "the value of " + std::string(key) + " has a control character; a value is one line of printable text";

  auto yesNo = [&](std::optional<bool>& into) -> std::string {
    into = YesOrNo(value);
    return into ? std::string() : std::string(key) + " takes yes or no: " + Quoted(value);
  };
  auto number = [&](std::optional<int>& into, int high) -> std::string {
    into = WholeNumber(value, 0, high);
    return into ? std::string()
                : std::string(key) + " takes a whole number from 0 to " + toolkit::IntegerText(high) + ": " + Quoted(value);
  };
  // The last branch is fullscreen, since the find above admits only the eight names.
  if (key == "stimuli") keys.stimuli = std::string(value);
  else if (key == "instructions") keys.instructions = std::string(value);
  else if (key == "practice") return number(keys.practice, MaxPracticeTrials);
  else if (key == "progress") return yesNo(keys.progress);
  else if (key == "interval_ms") return number(keys.intervalMs, MaxIntervalMilliseconds);
  else if (key == "fixation") return yesNo(keys.fixation);
  else if (key == "thanks") keys.thanks = std::string(value);
  else return yesNo(keys.fullscreen);
  return {};
}

SessionKeys ReadStudyFile(std::string_view utf8, const std::string& folder) {
  SessionKeys keys;
  // 0 marks a key not set yet.
  std::array<int, KeyNames.size()> setOn{};  // the line each key was set on
  toolkit::ForEachWrittenLine(utf8, [&](int number, std::string_view line) {
    line = Trimmed(line);
    if (line.empty() || line.starts_with('#')) return;
    if (!toolkit::IsUtf8(line)) Refuse(number, "the line is not UTF-8 text; save the study file as UTF-8");

    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos)
      Refuse(number, "no \"=\" in " + Quoted(line) + "; a line is KEY = VALUE, or a # comment");
    const std::string_view key = Trimmed(line.substr(0, equals));
    if (key.empty()) Refuse(number, "no key before \"=\"; a line is KEY = VALUE");
    // For an unknown key, known equals KeyNames.size(). SetSessionKey then refuses that key, so
    // setOn is written only for a known one.
    const std::size_t known = static_cast<std::size_t>(std::ranges::find(KeyNames, key) - KeyNames.begin());
    // The repeat is refused before its value is parsed, so the earlier line's value stands in the
    // message.
    if (known < KeyNames.size() && setOn[known] != 0)
      Refuse(number, std::string(key) + " is given twice; it was set on line " + toolkit::IntegerText(setOn[known]));
    if (std::string why = SetSessionKey(keys, key, Trimmed(line.substr(equals + 1))); !why.empty())
      Refuse(number, std::move(why));
    setOn[known] = number;
  });

  // A relative stimuli or instructions name is read beside the study file: folder "studies/a" and
  // "fruit.txt" give "studies/a/fruit.txt". A name starting with '/' or an empty folder leaves it
  // as written.
  auto besideTheStudy = [&](std::optional<std::string>& name) {
    if (name && !name->starts_with('/') && !folder.empty()) *name = folder + "/" + *name;
  };
  besideTheStudy(keys.stimuli);
  besideTheStudy(keys.instructions);
  return keys;
}

// Each key the options give replaces the file's value; a key they lack keeps it.
SessionKeys Overlay(const SessionKeys& file, const SessionKeys& options) {
  SessionKeys keys = file;
  if (options.stimuli) keys.stimuli = options.stimuli;
  if (options.instructions) keys.instructions = options.instructions;
  if (options.practice) keys.practice = options.practice;
  if (options.progress) keys.progress = options.progress;
  if (options.intervalMs) keys.intervalMs = options.intervalMs;
  if (options.fixation) keys.fixation = options.fixation;
  if (options.thanks) keys.thanks = options.thanks;
  if (options.fullscreen) keys.fullscreen = options.fullscreen;
  return keys;
}

// Fullscreen defaults to on only when a study file was used; practice and interval default to 0,
// progress and fixation to off.
Session SessionFrom(const SessionKeys& keys, std::string instructionsText, bool studyFile) {
  Session session;
  session.instructions = std::move(instructionsText);
  session.practice = keys.practice.value_or(0);
  session.progress = keys.progress.value_or(false);
  session.intervalMs = keys.intervalMs.value_or(0);
  session.fixation = keys.fixation.value_or(false);
  session.thanks = keys.thanks.value_or(std::string(DefaultThanks));
  session.fullscreen = keys.fullscreen.value_or(studyFile);
  return session;
}

namespace {

// What `parse` makes of the file at `path`, read whole (at most `limit`
// bytes); any error of either names the file by `role`.
template <typename Parse>
auto ReadStudyPart(const std::string& path, const char* role, std::size_t limit, Parse parse) {
  // A failure in reading or in parsing gets the file named by role and path, and the same error
  // object is rethrown.
  try {
    std::string bytes = toolkit::TextInput(toolkit::FileSpec::Named(path).As(role)).ReadAll(limit);
    return parse(bytes);
  } catch (toolkit::KitError& error) {
    error.NameFile(toolkit::DescribedFile(role, path));
    throw;
  }
}

// A bare name such as "study.txt" has an empty folder, so its relative names stay as given.
std::string FolderOf(const std::string& path) { return std::filesystem::path(path).parent_path().string(); }

// The session's settings: the study file's, under the options.
SessionKeys SessionKeysOf(const StudyOptions& options) {
  // The stimuli option wins over a stimuli key in the options and, through Overlay, over the study
  // file's. Option paths are not joined to the study's folder.
  SessionKeys given = options.session;
  if (!options.stimuliFile.empty()) given.stimuli = options.stimuliFile;
  if (options.studyFile.empty()) return given;
  const SessionKeys file =
      ReadStudyPart(options.studyFile, "study file", MaxStudyFileSize,
                    [&](const std::string& text) { return ReadStudyFile(text, FolderOf(options.studyFile)); });
  return Overlay(file, given);
}

}  // namespace

Session PrepareStudy(const StudyOptions& options, ExperimentRun& run, const ImageCheck& pictureCheck) {
  const SessionKeys keys = SessionKeysOf(options);
  const std::string stimuliFile = keys.stimuli.value_or(std::string());
  // With a seed but no stimulus file, the designed stimuli get a schedule drawn from that seed.
  // With neither, the run is left as it is.
  if (!stimuliFile.empty() || options.seed) {
    StimulusSet stimuli = DesignedStimuli();
    if (!stimuliFile.empty())
      stimuli = ReadStudyPart(stimuliFile, "stimulus file", MaxStimulusFileSize, [&](const std::string& bytes) {
        return ReadStimulusFile(bytes, FolderOf(stimuliFile), pictureCheck);
      });
    run.UseStudy(stimuli, BalancedSchedule(stimuli.Count, options.seed));
  }
  if (!stimuliFile.empty()) run.KeepIntact(stimuliFile, "stimulus file");
  if (!options.studyFile.empty()) run.KeepIntact(options.studyFile, "study file");
  std::string instructions;
  if (keys.instructions) {
    instructions = ReadStudyPart(*keys.instructions, "instructions file", MaxInstructionsFileSize,
                                 [](const std::string& bytes) { return InstructionsText(bytes); });
    run.KeepIntact(*keys.instructions, "instructions file");
  }
  Session session = SessionFrom(keys, std::move(instructions), !options.studyFile.empty());
  // A log holding an earlier subject's rows stops the preparation here, before a session is
  // returned.
  if (!options.logFile.empty()) RefuseFilledLog(options.logFile);
  return session;
}

std::string InstructionsText(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  // Each line is rejoined with '\n' whatever its line end was; tabs are the one control byte
  // allowed.
  toolkit::ForEachWrittenLine(bytes, [&](int number, std::string_view line) {
    if (!toolkit::IsUtf8(line)) Refuse(number, "the line is not UTF-8 text; save the instructions as UTF-8");
    if (std::ranges::any_of(line, [](char c) { return IsControl(c) && c != '\t'; }))
      Refuse(number, "the line has a control character; instructions are printable text");
    text += line;
    text += '\n';
  });
  // Blank lines and blanks at both ends are dropped. Text that is only blanks gives an empty
  // string.
  const std::size_t first = text.find_first_not_of(" \t\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\n") - first + 1);
}

std::vector<TTrial> PracticePairs(int stimuli, int count, std::optional<std::uint64_t> seed) {
  std::vector<TTrial> pairs;
  // All n(n - 1)/2 pairs with a < b, e.g. (1,2), (1,3), (2,3) for 3 stimuli.
  for (int a = 1; a <= stimuli; ++a)
    for (int b = a + 1; b <= stimuli; ++b) pairs.push_back({a, b, false});
  // A stream apart from the one the schedule draws its order from.
  constexpr std::uint64_t PracticeStream = 0x70726163'74696365;  // "practice"
  // Without a seed, the stream starts from the constant alone, so the practice trials are the same
  // on every run.
  std::mt19937_64 random(seed.value_or(0) ^ PracticeStream);
  auto draw = [&random](std::size_t bound) { return static_cast<std::size_t>(random() % bound); };

  std::vector<TTrial> chosen;
  std::vector<TTrial> left;
  // Pairs are drawn without replacement and refilled when used up, so every pair appears once
  // before any repeats. For 3 stimuli and count 5, the three pairs come in some order, then two of
  // them again.
  while (static_cast<int>(chosen.size()) < count) {
    if (left.empty()) left = pairs;
    TTrial pair = left[draw(left.size())];
    // The pair is removed by its drawn order, before the side swap, so it always matches its entry
    // in left.
    std::erase_if(left, [&](const TTrial& t) { return t.First == pair.First && t.Second == pair.Second; });
    if (draw(2) == 1) std::swap(pair.First, pair.Second);
    chosen.push_back(pair);
  }
  return chosen;
}

// "3 / 28" for trial 3 of 28.
std::string ProgressText(int trial, int total) {
  return toolkit::IntegerText(trial) + " / " + toolkit::IntegerText(total);
}

}  // namespace kit::experiment
