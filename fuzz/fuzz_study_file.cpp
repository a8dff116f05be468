#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "experiment/session.h"
#include "fuzz/finding.h"
#include "toolkit/errors.h"
#include "toolkit/shift_jis.h"

// Arbitrary bytes as wendro's study file and as an instructions file. A
// KitError is the answer to bytes that are not one. Settings that read must
// lie in their ranges, hold UTF-8 without control characters, and read back
// the same from the file that writes them plainly, one `key = value` a line.
// Instructions that read are UTF-8 with no control character but tab and LF.

namespace {

using kit::experiment::SessionKeys;

bool Printable(std::string_view text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F) return false;
  return kit::toolkit::IsUtf8(text);
}

std::string Plain(const SessionKeys& k) {
  std::string text;
  auto line = [&](std::string_view key, const std::string& value) { text += std::string(key) + " = " + value + "\n"; };
  auto flag = [](bool v) { return std::string(v ? "yes" : "no"); };
  if (k.stimuli) line("stimuli", *k.stimuli);
  if (k.instructions) line("instructions", *k.instructions);
  if (k.practice) line("practice", std::to_string(*k.practice));
  if (k.progress) line("progress", flag(*k.progress));
  if (k.intervalMs) line("interval_ms", std::to_string(*k.intervalMs));
  if (k.fixation) line("fixation", flag(*k.fixation));
  if (k.fullscreen) line("fullscreen", flag(*k.fullscreen));
  if (k.lang) line("lang", *k.lang == kit::experiment::Language::English ? "en" : "ja");
  for (const auto& [key, value] : kit::experiment::TextKeysOf(k.texts))
    if (*value) line(key, **value);
  return text;
}

void CheckStudyFile(std::string_view input) {
  SessionKeys keys;
  try {
    keys = kit::experiment::ReadStudyFile(input, "");
  } catch (const kit::toolkit::KitError&) {
    return;
  }
  if (keys.practice && (*keys.practice < 0 || *keys.practice > kit::experiment::MaxPracticeTrials))
    Finding("practice out of range\n" + Shown(input));
  if (keys.intervalMs && (*keys.intervalMs < 0 || *keys.intervalMs > kit::experiment::MaxIntervalMilliseconds))
    Finding("interval out of range\n" + Shown(input));
  std::vector<const std::optional<std::string>*> texts{&keys.stimuli, &keys.instructions};
  for (const auto& given : kit::experiment::TextKeysOf(keys.texts)) texts.push_back(given.second);
  for (const auto* text : texts)
    if (*text && ((*text)->empty() || !Printable(**text))) Finding("a value is empty or not printable\n" + Shown(input));
  const std::string plain = Plain(keys);
  SessionKeys again;
  try {
    again = kit::experiment::ReadStudyFile(plain, "");
  } catch (const kit::toolkit::KitError& error) {
    Finding("the plain file is refused: " + error.Text() + "\n" + Shown(plain) + "\nfrom\n" + Shown(input));
  }
  if (Plain(again) != plain) Finding("the plain file reads otherwise\n" + Shown(plain) + "\nfrom\n" + Shown(input));
}

void CheckInstructions(std::string_view input) {
  std::string text;
  try {
    text = kit::experiment::InstructionsText(input);
  } catch (const kit::toolkit::KitError&) {
    return;
  }
  if (!kit::toolkit::IsUtf8(text)) Finding("instructions not UTF-8\n" + Shown(input));
  for (unsigned char c : text)
    if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F) Finding("a control character in the instructions\n" + Shown(input));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  CheckStudyFile(input);
  CheckInstructions(input);
  return 0;
}
