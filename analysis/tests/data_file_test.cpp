#include "data_file.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Lines joined with CR LF, each line ended.
std::string Crlf(std::initializer_list<std::string> lines) {
  std::string content;
  for (const std::string& line : lines) content += line + "\r\n";
  return content;
}

std::string LabelText(const ShortLabel& label) { return std::string(label.bytes.data(), label.length); }

// The file's bytes as a failure message shows them: printable ASCII as it is,
// line ends and tabs as \r, \n and \t, every other byte as \xHH.
std::string Escaped(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  for (const char c : bytes) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (b == '\r') text += "\\r";
    else if (b == '\n') text += "\\n";
    else if (b == '\t') text += "\\t";
    else if (b == '\\') text += "\\\\";
    else if (b >= 0x20 && b < 0x7f) text += c;
    else text += {'\\', 'x', digits[b >> 4], digits[b & 15]};
  }
  return text;
}

struct Accepted {
  const char* name;
  std::string content;
  int n;
  int N;
  std::vector<std::vector<int>> responses;  // per subject, pairs 1..p
  std::vector<std::string> subjectLabels;
  std::vector<std::string> stimulusLabels;
};

const std::string Example = Crlf({"paired comparison, 3 stimuli", "/", "3 2", "stimuli 1-3", "responses", "S1",
                                  "1 2 1", "S2", "2 2", "1", "AA", "BB", "CC"});

std::vector<Accepted> AcceptedInputs() {
  return {
      {"example_with_responses_spread_over_lines", Example, 3, 2, {{1, 2, 1}, {2, 2, 1}}, {"S1", "S2"},
       {"AA", "BB", "CC"}},
      {"indented_slash_and_empty_line_are_head_lines",
       Crlf({" /not yet", "", "\t/", "/ end of head, any text", "2 1", "", "", "s", "1", "a", "b"}), 2, 1,
       {{1}}, {"s"}, {"a", "b"}},
      {"slash_line_first", Crlf({"/", "2 1", "x", "y", "s", "2", "a", "b"}), 2, 1, {{2}}, {"s"}, {"a", "b"}},
      {"count_line_with_extra_words", Crlf({"/", "3 2 stimuli and subjects", "x", "y", "P", "1 1 1", "Q",
                                            "2 2 2", "A", "B", "C"}),
       3, 2, {{1, 1, 1}, {2, 2, 2}}, {"P", "Q"}, {"A", "B", "C"}},
      {"counts_on_two_lines", Crlf({"/", "3", "2 rest ignored", "x", "y", "P", "1 1 1", "Q", "2 2 2", "A", "B",
                                    "C"}),
       3, 2, {{1, 1, 1}, {2, 2, 2}}, {"P", "Q"}, {"A", "B", "C"}},
      {"label_line_text_after_two_bytes_is_ignored",
       Crlf({"/", "3 1", "x", "y", "ABCD 9 9 9", "1 2 1", "A", "B", "C"}), 3, 1, {{1, 2, 1}}, {"AB"},
       {"A", "B", "C"}},
      {"empty_label_lines", Crlf({"/", "2 1", "x", "y", "", "1", "", "b"}), 2, 1, {{1}}, {""}, {"", "b"}},
      {"double_byte_labels_stay_whole",
       Crlf({"/", "2 1", "x", "y", "\x8e\x71\x8e\x71", "1", "\x97\xd1\x8c\xe7", "\x93\x8d"}), 2, 1, {{1}},
       {"\x8e\x71"}, {"\x97\xd1", "\x93\x8d"}},
      {"every_spelling_of_one",
       Crlf({"/", "4 2", "x", "y", "s", "1 +1 $1 0x1 0X1 x1", "t", "X1 01 +0x1 -1 $0 -$1", "a", "b", "c",
             "d"}),
       4, 2, {{1, 1, 1, 1, 1, 1}, {1, 1, 1, -1, 0, -1}}, {"s", "t"}, {"a", "b", "c", "d"}},
      {"extreme_values_and_codes_kept_as_read",
       Crlf({"/", "3 1", "x", "y", "s", "2147483647 -2147483648 $7FFFFFFF", "a", "b", "c"}), 3, 1,
       {{2147483647, -2147483648, 2147483647}}, {"s"}, {"a", "b", "c"}},
      {"token_of_exactly_32_bytes", Crlf({"/", "2 1", "x", "y", "s", std::string(31, '0') + "2", "a", "b"}), 2,
       1, {{2}}, {"s"}, {"a", "b"}},
      {"tabs_and_control_bytes_are_blanks",
       Crlf({"/", "3\t1", "x", "y", "s", "\t1\x01" "2\x1f" "1 ", "a", "b", "c"}), 3, 1, {{1, 2, 1}}, {"s"},
       {"a", "b", "c"}},
      {"rest_of_line_after_last_response_is_ignored",
       Crlf({"/", "2 2", "x", "y", "s", "1 7 8 9", "t", "2", "a", "b"}), 2, 2, {{1}, {2}}, {"s", "t"},
       {"a", "b"}},
      {"data_ends_after_first_subject", Crlf({"/", "3 3", "x", "y", "s", "1 2 1"}), 3, 3,
       {{1, 2, 1}, {0, 0, 0}, {0, 0, 0}}, {"s", "", ""}, {"", "", ""}},
      {"ctrl_z_in_data_ends_the_content",
       Crlf({"/", "3 2", "x", "y", "s", "1 2\x1a" "1", "t", "1 1 1", "a", "b", "c"}), 3, 2,
       {{1, 2, 0}, {0, 0, 0}}, {"s", ""}, {"", "", ""}},
      {"two_stimuli_one_number_per_record",
       Crlf({"/", "2 3", "x", "y", "s", "1", "t", "2", "u", "1", "a", "b"}), 2, 3, {{1}, {2}, {1}},
       {"s", "t", "u"}, {"a", "b"}},
      {"one_stimulus_record_is_label_and_ignored_line",
       Crlf({"/", "1 2", "x", "y", "s", "ignored 1 2", "t", "ignored", "a"}), 1, 2, {{}, {}}, {"s", "t"},
       {"a"}},
      {"line_feeds_only_when_no_carriage_return",
       "head\n/\n3 2\nx\ny\nS1\n1 2 1\nS2\n2 2\n1\nAA\nBB\nCC\n", 3, 2, {{1, 2, 1}, {2, 2, 1}}, {"S1", "S2"},
       {"AA", "BB", "CC"}},
      {"bare_line_feed_in_a_crlf_file_is_a_label_byte_or_a_blank",
       "/\r\n2 2\r\nx\r\ny\r\nL\nM\r\n1\n\r\nt\r\n2\r\na\r\nb\r\n", 2, 2, {{1}, {2}}, {"L\n", "t"},
       {"a", "b"}},
      {"last_line_without_line_end", "/\r\n2 1\r\nx\r\ny\r\ns\r\n1\r\na\r\nb", 2, 1, {{1}}, {"s"}, {"a", "b"}},
      {"largest_counts", Crlf({"/", "20 50", "x", "y"}), 20, 50, {}, {}, {}},
  };
}

void PrintTo(const Accepted& c, std::ostream* os) { *os << c.name << ": \"" << Escaped(c.content) << '"'; }

class DataFileAccepts : public ::testing::TestWithParam<Accepted> {};

TEST_P(DataFileAccepts, StoresWhatTheFileSays) {
  const Accepted& c = GetParam();
  auto workspace = std::make_unique<AnalysisWorkspace>();
  ASSERT_NO_THROW(ReadDataContent(c.content, *workspace));
  EXPECT_EQ(workspace->StimulusCount, c.n);
  EXPECT_EQ(workspace->SubjectCount, c.N);
  EXPECT_EQ(workspace->PairCount, c.n * (c.n - 1) / 2);
  for (std::size_t s = 0; s < c.responses.size(); ++s)
    for (std::size_t k = 0; k < c.responses[s].size(); ++k)
      EXPECT_EQ(workspace->Responses(s + 1, k + 1), c.responses[s][k]) << "subject " << s + 1 << " pair " << k + 1;
  for (std::size_t s = 0; s < c.subjectLabels.size(); ++s)
    EXPECT_EQ(LabelText(workspace->SubjectLabels(s + 1)), c.subjectLabels[s]) << "subject " << s + 1;
  for (std::size_t i = 0; i < c.stimulusLabels.size(); ++i)
    EXPECT_EQ(LabelText(workspace->StimulusLabels(i + 1)), c.stimulusLabels[i]) << "stimulus " << i + 1;
}

INSTANTIATE_TEST_SUITE_P(Table, DataFileAccepts, ::testing::ValuesIn(AcceptedInputs()),
                         [](const auto& info) { return std::string(info.param.name); });

struct Rejected {
  const char* name;
  std::string content;
  std::string text;   // the error box text
  std::string where;  // where the reader stopped
};

std::vector<Rejected> RejectedInputs() {
  const std::string notANumber = "入力値が数値ではありません.";
  return {
      {"letter_as_response", Crlf({"/", "3 1", "x", "y", "s", "1 a 1", "A", "B", "C"}), notANumber,
       "line 6, token \"a\""},
      {"trailing_comma", Crlf({"/", "3 1", "x", "y", "s", "1, 2, 1", "A", "B", "C"}), notANumber,
       "line 6, token \"1,\""},
      {"token_longer_than_32_bytes", Crlf({"/", "2 1", "x", "y", "s", std::string(32, '0') + "1", "a", "b"}),
       notANumber, "line 6, token \"" + std::string(32, '0') + "...\""},
      {"sign_without_digits", Crlf({"/", "2 1", "x", "y", "s", "+", "a", "b"}), notANumber,
       "line 6, token \"+\""},
      {"hex_prefix_without_digits", Crlf({"/", "2 1", "x", "y", "s", "0x", "a", "b"}), notANumber,
       "line 6, token \"0x\""},
      {"decimal_point", Crlf({"/", "2 1", "x", "y", "s", "1.0", "a", "b"}), notANumber,
       "line 6, token \"1.0\""},
      {"above_32_bits", Crlf({"/", "2 1", "x", "y", "s", "2147483648", "a", "b"}), notANumber,
       "line 6, token \"2147483648\""},
      {"hex_above_32_bit_signed", Crlf({"/", "2 1", "x", "y", "s", "$80000000", "a", "b"}), notANumber,
       "line 6, token \"$80000000\""},
      {"letter_in_counts", Crlf({"/", "three 2", "x", "y"}), notANumber, "line 2, token \"three\""},
      {"non_ascii_token_shown_as_text", Crlf({"/", "2 1", "x", "y", "s", "\x82\x50", "a", "b"}), notANumber,
       "line 6, token \"１\""},
      {"too_many_stimuli", Crlf({"/", "21 2", "x", "y"}), "刺激の数 21 が範囲外です（1 から 20 まで）.",
       "line 2"},
      {"no_stimuli", Crlf({"/", "0 2", "x", "y"}), "刺激の数 0 が範囲外です（1 から 20 まで）.", "line 2"},
      {"negative_stimuli", Crlf({"/", "-3 2", "x", "y"}), "刺激の数 -3 が範囲外です（1 から 20 まで）.",
       "line 2"},
      {"too_many_subjects", Crlf({"/", "3", "51", "x", "y"}), "被験者の数 51 が範囲外です（1 から 50 まで）.",
       "line 3"},
      {"no_subjects", Crlf({"/", "3 0", "x", "y"}), "被験者の数 0 が範囲外です（1 から 50 まで）.", "line 2"},
      {"counts_missing", Crlf({"head", "/"}), "刺激の数 0 が範囲外です（1 から 20 まで）.", "line 3"},
      {"no_slash_line", Crlf({"head", " /", "3 2"}), "見出しの終わりを示す \"/\" で始まる行がありません.", ""},
      {"ctrl_z_before_slash_line", "head\r\n\x1a/\r\n3 2\r\n",
       "見出しの終わりを示す \"/\" で始まる行がありません.", ""},
      {"empty_file", "", "見出しの終わりを示す \"/\" で始まる行がありません.", ""},
  };
}

void PrintTo(const Rejected& c, std::ostream* os) { *os << c.name << ": \"" << Escaped(c.content) << '"'; }

class DataFileRejects : public ::testing::TestWithParam<Rejected> {};

TEST_P(DataFileRejects, StopsWithAClearError) {
  const Rejected& c = GetParam();
  auto workspace = std::make_unique<AnalysisWorkspace>();
  try {
    ReadDataContent(c.content, *workspace);
    FAIL() << "accepted";
  } catch (const KitError& error) {
    EXPECT_EQ(error.Text(), c.text);
    EXPECT_EQ(error.WhereText(), c.where);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, DataFileRejects, ::testing::ValuesIn(RejectedInputs()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DataFile, ValuesReadBeforeABadTokenStay) {
  auto workspace = std::make_unique<AnalysisWorkspace>();
  EXPECT_THROW(ReadDataContent(Crlf({"/", "3 2", "x", "y", "s", "1 2 1", "t", "2 z"}), *workspace), InOutError);
  EXPECT_EQ(workspace->Responses(1, 3), 1);
  EXPECT_EQ(workspace->Responses(2, 1), 2);
  EXPECT_EQ(LabelText(workspace->SubjectLabels(2)), "t");
}

TEST(DataFile, SlashLine) {
  EXPECT_TRUE(IsSlashLine("/"));
  EXPECT_TRUE(IsSlashLine("/x"));
  EXPECT_FALSE(IsSlashLine(""));
  EXPECT_FALSE(IsSlashLine(" /"));
}

}  // namespace
