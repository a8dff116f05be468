// Both formats take their bytes by the same rules: a study's labels read in
// the encoding it was saved in, whichever that is, and a mix of the two is
// refused at the label that does not belong.

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "analysis/data_file.h"
#include "analysis/long_format.h"
#include "testing/named_cases.h"
#include "toolkit/csv.h"
#include "toolkit/shift_jis.h"
#include "toolkit/text_encoding.h"

namespace kit::analysis {

namespace {

// Labels as studies have them: common words in hiragana, katakana and kanji of
// JIS level 1, and ASCII.
const std::vector<std::string> JapaneseWords = {
    "もも", "りんご", "みかん", "ぶどう", "バナナ", "メロン", "いちご", "かき", "なし", "すいか", "レモン", "キウイ",
    "桃",   "梨",     "柿",     "栗",     "林檎",   "蜜柑",   "葡萄",   "西瓜", "赤",   "青",     "緑",     "黄",
    "白",   "黒",     "甘い",   "辛い",   "音",     "声",     "曲",     "ピアノ", "ギター", "太鼓", "笛",   "琴",
    "東京", "大阪",   "京都",   "神戸",   "福岡",   "札幌",   "仙台",   "名古屋", "広島", "日本", "春",   "夏"};
const std::vector<std::string> AsciiWords = {"A", "B", "C", "D", "E", "Up1", "Vp2", "X", "Y", "Zed", "p10", "q20"};

// A small study: 2 to 6 stimuli of which `japanese` (at most all) are
// Japanese words, 1 to 5 subjects with ASCII names, every pair judged.
struct SmallStudy {
  std::vector<std::string> stimuli;  // UTF-8
  std::vector<std::string> subjects;
  std::vector<std::vector<int>> responses;  // 1 or 2, in the report's pair order
};

SmallStudy RandomStudy(std::mt19937& random, int japanese) {
  SmallStudy study;
  const int n = std::uniform_int_distribution<int>(std::max(2, japanese), 6)(random);
  std::vector<std::string> words = JapaneseWords;
  std::shuffle(words.begin(), words.end(), random);
  std::vector<std::string> ascii = AsciiWords;
  std::shuffle(ascii.begin(), ascii.end(), random);
  for (int i = 0; i < n; ++i)
    study.stimuli.push_back(i < japanese ? words[static_cast<std::size_t>(i)] : ascii[static_cast<std::size_t>(i)]);
  std::shuffle(study.stimuli.begin(), study.stimuli.end(), random);
  const int N = std::uniform_int_distribution<int>(1, 5)(random);
  for (int s = 1; s <= N; ++s) {
    study.subjects.push_back("s" + std::to_string(s));
    std::vector<int>& responses = study.responses.emplace_back();
    for (int k = 0; k < n * (n - 1) / 2; ++k) responses.push_back(1 + static_cast<int>(random() % 2));
  }
  return study;
}

// The study's label bytes: each in `encoding`, but `odd` (from 0) in the other.
std::vector<std::string> LabelBytes(const SmallStudy& study, toolkit::Encoding encoding, int odd = -1) {
  std::vector<std::string> bytes;
  for (std::size_t i = 0; i < study.stimuli.size(); ++i) {
    const bool other = static_cast<int>(i) == odd;
    const bool sjis = (encoding == toolkit::Encoding::ShiftJis) != other;
    bytes.push_back(sjis ? toolkit::ToShiftJis(study.stimuli[i]) : study.stimuli[i]);
  }
  return bytes;
}

// The long format, one row per pair in the report's order; the line of
// stimulus i's first row is `firstLines`[i].
std::string LongForm(const SmallStudy& study, const std::vector<std::string>& labels, std::vector<int>* firstLines) {
  std::string csv = "subject,left_label,right_label,choice\r\n";
  int line = 1;
  firstLines->assign(labels.size(), 0);
  for (std::size_t s = 0; s < study.subjects.size(); ++s) {
    std::size_t k = 0;
    for (std::size_t i = 0; i + 1 < labels.size(); ++i)
      for (std::size_t j = i + 1; j < labels.size(); ++j) {
        ++line;
        for (std::size_t at : {i, j})
          if ((*firstLines)[at] == 0) (*firstLines)[at] = line;
        csv += study.subjects[s] + "," + labels[i] + "," + labels[j] + "," +
               (study.responses[s][k++] == 1 ? "left" : "right") + "\r\n";
      }
  }
  return csv;
}

// The data file, label lines as given; stimulus i's label is on line
// `firstLines`[i].
std::string DataForm(const SmallStudy& study, const std::vector<std::string>& labels, std::vector<int>* firstLines) {
  DataFileParts parts;
  parts.head = {"paired comparison"};
  parts.notes = {"stimuli", "responses"};
  for (std::size_t s = 0; s < study.subjects.size(); ++s)
    parts.subjects.push_back({study.subjects[s], {study.responses[s].begin(), study.responses[s].end()}});
  parts.stimulusLabelLines = labels;
  firstLines->clear();
  for (std::size_t i = 0; i < labels.size(); ++i)
    firstLines->push_back(static_cast<int>(6 + 2 * study.subjects.size() + i));
  return DataContent(parts);
}

enum class Format { Long, Data };

// The labels as read (UTF-8), how the bytes were taken, and the warnings.
struct Read {
  std::vector<std::string> labels;
  std::string encoding;
  std::vector<std::string> warnings;
};

Read ReadAs(Format format, const std::string& bytes) {
  auto w = std::make_unique<AnalysisWorkspace>();
  Read read;
  if (format == Format::Long) {
    LongFormatReading reading;
    ReadLongContent(bytes, *w, IncompleteSubjects::Refused, &reading);
    return {reading.stimuli, reading.encoding, reading.warnings};
  }
  toolkit::EncodingChoice choice;
  const std::string content = DataFileContent(bytes, DataEncoding::Detect, &read.encoding, &choice);
  DataFileReading reading;
  ReadDataContent(content, *w, &reading);
  for (const std::string& label : reading.stimulusLabels) read.labels.push_back(toolkit::FromShiftJis(label));
  if (choice.validInBoth) read.warnings.push_back("valid in both");
  for (const DataFileWarning& warning : reading.warnings) read.warnings.push_back(warning.text);
  return read;
}

struct FormatCase {
  const char* name;
  Format format;
};

class RandomSmallStudies : public test_support::NamedCaseTest<FormatCase> {};

// Of 300 small UTF-8 studies with one or two Japanese labels, many are valid
// Shift-JIS too ("もも" is "繧ゅｂ"); each must read as UTF-8, and warn when it
// is valid both ways.
TEST_P(RandomSmallStudies, InUtf8ReadAsUtf8) {
  std::mt19937 random(3);
  int validInBoth = 0;
  for (int t = 0; t < 300; ++t) {
    const SmallStudy study = RandomStudy(random, 1 + t % 2);
    std::vector<int> lines;
    const std::vector<std::string> labels = LabelBytes(study, toolkit::Encoding::Utf8);
    const std::string bytes = GetParam().format == Format::Long ? LongForm(study, labels, &lines)
                                                                : DataForm(study, labels, &lines);
    const Read read = ReadAs(GetParam().format, bytes);
    ASSERT_EQ(read.labels, study.stimuli) << "study " << t << ", read as " << read.encoding;
    ASSERT_TRUE(read.encoding.starts_with("UTF-8")) << read.encoding;
    const bool both = toolkit::IsShiftJis(bytes);
    validInBoth += both;
    ASSERT_EQ(read.encoding.find("Shift-JIS text too") != std::string::npos, both) << read.encoding;
    ASSERT_EQ(!read.warnings.empty(), both) << "study " << t << ": a warning when valid in both";
  }
  EXPECT_GE(validInBoth, 20) << "the table holds studies valid in both encodings";
}

TEST_P(RandomSmallStudies, InShiftJisReadAsShiftJis) {
  std::mt19937 random(4);
  for (int t = 0; t < 300; ++t) {
    const SmallStudy study = RandomStudy(random, 1 + t % 3);
    std::vector<int> lines;
    const std::vector<std::string> labels = LabelBytes(study, toolkit::Encoding::ShiftJis);
    const std::string bytes = GetParam().format == Format::Long ? LongForm(study, labels, &lines)
                                                                : DataForm(study, labels, &lines);
    const Read read = ReadAs(GetParam().format, bytes);
    ASSERT_EQ(read.labels, study.stimuli) << "study " << t;
    ASSERT_EQ(read.encoding, "Shift-JIS");
    ASSERT_EQ(read.warnings, std::vector<std::string>{});
  }
}

TEST_P(RandomSmallStudies, OfAsciiAloneReadWithoutAWarning) {
  std::mt19937 random(5);
  for (int t = 0; t < 50; ++t) {
    const SmallStudy study = RandomStudy(random, 0);
    std::vector<int> lines;
    const std::vector<std::string> labels = LabelBytes(study, toolkit::Encoding::Utf8);
    const Format format = GetParam().format;
    const std::string bytes = format == Format::Long ? LongForm(study, labels, &lines) : DataForm(study, labels, &lines);
    const Read read = ReadAs(format, bytes);
    ASSERT_EQ(read.labels, study.stimuli);
    ASSERT_EQ(read.encoding, format == Format::Long ? "UTF-8" : "Shift-JIS") << "each format's own";
    ASSERT_EQ(read.warnings, std::vector<std::string>{});
  }
}

// One label pasted in from the other encoding among two or more of the
// study's own: refused on the line where that label first stands.
TEST_P(RandomSmallStudies, WithOneLabelOfTheOtherEncodingAreRefusedAtIt) {
  std::mt19937 random(6);
  for (int t = 0; t < 200; ++t) {
    const toolkit::Encoding encoding = t % 2 == 0 ? toolkit::Encoding::ShiftJis : toolkit::Encoding::Utf8;
    const SmallStudy study = RandomStudy(random, 3);
    int odd = -1;
    while (odd < 0 || static_cast<unsigned char>(study.stimuli[static_cast<std::size_t>(odd)][0]) < 0x80)
      odd = static_cast<int>(random() % study.stimuli.size());
    std::vector<int> lines;
    const std::vector<std::string> labels = LabelBytes(study, encoding, odd);
    const std::string bytes = GetParam().format == Format::Long ? LongForm(study, labels, &lines)
                                                                : DataForm(study, labels, &lines);
    try {
      ReadAs(GetParam().format, bytes);
      ADD_FAILURE() << "study " << t << " is read; the label in the other encoding: "
                    << study.stimuli[static_cast<std::size_t>(odd)];
    } catch (const toolkit::EncodingError& error) {
      ASSERT_TRUE(error.Where().has_value());
      EXPECT_EQ(error.Where()->line, lines[static_cast<std::size_t>(odd)])
          << "study " << t << ": " << error.Text() << " " << error.WhereText();
      EXPECT_EQ(error.Where()->token, study.stimuli[static_cast<std::size_t>(odd)]);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, RandomSmallStudies,
                         test_support::NamedCases<FormatCase>({{"LongFormat", Format::Long},
                                                               {"DataFile", Format::Data}}),
                         test_support::CaseName);

}  // namespace

}  // namespace kit::analysis
