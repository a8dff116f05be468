/*
 * Checks the data-file reader, the step that takes a file's raw bytes, and the writer, mostly
 * through tables of named cases, each table run by a parameterized gtest suite. Accepted inputs go
 * through ReadDataContent into a fresh AnalysisWorkspace and are compared count by count, response
 * by response and label by label; rejected inputs must throw a KitError with exact text and
 * detail. Misaligned files gather warnings in a DataFileReading and, when the read stops, the
 * error after them. DataFileContent is tested alone for how bytes are detected, converted to
 * Shift-JIS or refused. Writer tests render DataFileParts and read the result back.
 */
#include "analysis/data_file.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "testing/golden.h"
#include "testing/named_cases.h"
#include "testing/test_files.h"

namespace kit::analysis {

namespace {

// Lines joined with CR LF, each line ended.
std::string Crlf(std::initializer_list<std::string> lines) {
  // Every line, the last one too, gets its CR LF, so {"a", "b"} gives "a\r\nb\r\n" and an empty
  // list gives an empty string.
  std::string content;
  for (const std::string& line : lines) content += line + "\r\n";
  return content;
}


// One input the reader must take, with the counts, responses, labels and warnings expected after
// it.
struct Accepted {
  const char* name;
  std::string content;
  // Number of stimuli the count line gives; the pairs per subject follow as n(n-1)/2.
  int n;
  // Number of subjects the count line gives.
  int N;
  std::vector<std::vector<int>> responses;  // per subject, pairs 1..p
  std::vector<std::string> subjectLabels;
  std::vector<std::string> stimulusLabels;
  // Defaults to empty so that a case with no warnings can leave it out of its braces.
  std::vector<std::string> warnings = {};  // as DescribeWarning gives them
};


// Head line, slash line, count line "3 2", two note lines, then each subject's label line and
// responses, then the three stimulus label lines. The second subject's three responses stand on
// two lines ("2 2" then "1"), so responses are read as tokens across lines, not one line per
// subject.
const std::string Example = Crlf({"paired comparison, 3 stimuli", "/", "3 2", "stimuli 1-3", "responses", "S1",
                                  "1 2 1", "S2", "2 2", "1", "AA", "BB", "CC"});

// Among the traces here: a label is the first two bytes of its line, so "ABCD 9 9 9" gives "AB";
// "$1", "0x1", "x1", "01" and "+0x1" all read as 1 and "-$1" as -1; 31 zeros then "2" is exactly
// 32 bytes and still reads as 2. When the data ends early or Ctrl-Z cuts it, values not reached
// stay 0 and labels empty. With one stimulus there are no pairs, yet the line after each label is
// passed over. The count limits 20 and 50 are accepted.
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
       {"a", "b"},
       {"line 6: responses left over after the 1 response of subject 1: \"7 8 9\" (2 stimuli make 1 pair)"}},
      {"data_ends_after_first_subject", Crlf({"/", "3 3", "x", "y", "s", "1 2 1"}), 3, 3,
       {{1, 2, 1}, {0, 0, 0}, {0, 0, 0}}, {"s", "", ""}, {"", "", ""},
       {"line 7: the file ends before the label of subject 2 (the count line says 3 stimuli and 3 subjects)"}},
      {"ctrl_z_in_data_ends_the_content",
       Crlf({"/", "3 2", "x", "y", "s", "1 2\x1a" "1", "t", "1 1 1", "a", "b", "c"}), 3, 2,
       {{1, 2, 0}, {0, 0, 0}}, {"s", ""}, {"", "", ""},
       {"line 6: the file ends before response 3 of subject 1 (the count line says 3 stimuli and 2 subjects)"}},
      {"two_stimuli_one_number_per_record",
       Crlf({"/", "2 3", "x", "y", "s", "1", "t", "2", "u", "1", "a", "b"}), 2, 3, {{1}, {2}, {1}},
       {"s", "t", "u"}, {"a", "b"}},
      {"one_stimulus_record_is_label_and_ignored_line",
       Crlf({"/", "1 2", "x", "y", "s", "ignored 1 2", "t", "ignored", "a"}), 1, 2, {{}, {}}, {"s", "t"},
       {"a"}},
      {"line_feeds_only_when_no_carriage_return",
       "head\n/\n3 2\nx\ny\nS1\n1 2 1\nS2\n2 2\n1\nAA\nBB\nCC\n", 3, 2, {{1, 2, 1}, {2, 2, 1}}, {"S1", "S2"},
       {"AA", "BB", "CC"}},
      // Line numbers count the line feeds that the reader takes as blanks.
      {"bare_line_feed_in_a_crlf_file_is_a_label_byte_or_a_blank",
       "/\r\n2 2\r\nx\r\ny\r\nL\nM\r\n1\n\r\nt\r\n2\r\na\r\nb\r\n", 2, 2, {{1}, {2}}, {"L\n", "t"},
       {"a", "b"},
       {"line 5: the file mixes line ends (10 lines end with CR LF, 2 with LF alone): in a file with a carriage "
        "return only a carriage return ends a line, so where a line feed stands alone the reader goes on as on "
        "the same line; line numbers here count every line end"}},
      {"crlf_and_bare_carriage_returns_both_end_lines", "/\r2 1\r\nx\ry\r\ns\r1\r\na\rb\r", 2, 1, {{1}}, {"s"},
       {"a", "b"},
       {"line 2: the file mixes line ends (5 lines end with CR alone, 3 with CR LF)"}},
      // A label is cut between characters: never half of a double-byte one.
      {"label_cut_before_a_double_byte_character",
       Crlf({"/", "3 1", "x", "y", "A\x97\xd1\x8c\xe7", "1 1 1", "\xb1\x97\xd1", "\x97\xd1\x8c\xe7", "ab"}), 3, 1,
       {{1, 1, 1}}, {"A"}, {"\xb1", "\x97\xd1", "ab"}},
      {"last_line_without_line_end", "/\r\n2 1\r\nx\r\ny\r\ns\r\n1\r\na\r\nb", 2, 1, {{1}}, {"s"}, {"a", "b"}},
      {"largest_counts", Crlf({"/", "20 50", "x", "y"}), 20, 50, {}, {}, {},
       {"line 5: the file ends before the label of subject 1 (the count line says 20 stimuli and 50 subjects)"}},
  };
}

// Gives the Accepted table its own suite; both tests below run once per case.
class DataFileAccepts : public test_support::NamedCaseTest<Accepted> {};

TEST_P(DataFileAccepts, StoresWhatTheFileSays) {
  const Accepted& c = GetParam();
  // Each test starts from a new workspace so that values from another case cannot pass for ones
  // this read stored.
  auto workspace = std::make_unique<AnalysisWorkspace>();
  // Stops the test if the read throws, since the checks below would then look at a workspace only
  // partly filled.
  ASSERT_NO_THROW(ReadDataContent(c.content, *workspace));
  EXPECT_EQ(workspace->StimulusCount, c.n);
  EXPECT_EQ(workspace->SubjectCount, c.N);
  // For n = 3 this is 3 pairs, for n = 2 one pair, for n = 1 none.
  EXPECT_EQ(workspace->PairCount, c.n * (c.n - 1) / 2);
  // The workspace indexes subjects, pairs and labels from 1, hence s + 1 and k + 1; only the
  // values a case lists are checked, so largest_counts checks none.
  for (std::size_t s = 0; s < c.responses.size(); ++s)
    for (std::size_t k = 0; k < c.responses[s].size(); ++k)
      EXPECT_EQ(workspace->Responses(s + 1, k + 1), c.responses[s][k]) << "subject " << s + 1 << " pair " << k + 1;
  for (std::size_t s = 0; s < c.subjectLabels.size(); ++s)
    EXPECT_EQ(workspace->SubjectLabels(s + 1).Bytes(), c.subjectLabels[s]) << "subject " << s + 1;
  for (std::size_t i = 0; i < c.stimulusLabels.size(); ++i)
    EXPECT_EQ(workspace->StimulusLabels(i + 1).Bytes(), c.stimulusLabels[i]) << "stimulus " << i + 1;
}

// Reads again with a DataFileReading passed as the third argument, which is where the warnings are
// gathered; accepted cases do not throw, so no assert is needed around the call.
TEST_P(DataFileAccepts, WarnsOnlyAboutSignsOfMisalignment) {
  const Accepted& c = GetParam();
  auto workspace = std::make_unique<AnalysisWorkspace>();
  DataFileReading reading;
  ReadDataContent(c.content, *workspace, &reading);
  std::vector<std::string> warnings;
  // Warnings are compared as DescribeWarning text, in the order the reader gave them, so any extra
  // or missing warning fails the case.
  for (const DataFileWarning& warning : reading.warnings) warnings.push_back(DescribeWarning(warning));
  EXPECT_EQ(warnings, c.warnings);
}

// NamedCases turns the table into gtest parameters and CaseName gives each run the case's name.
INSTANTIATE_TEST_SUITE_P(Table, DataFileAccepts, test_support::NamedCases(AcceptedInputs()), test_support::CaseName);

// One input the reader must refuse, with the exact text and detail of the KitError it throws.
struct Rejected {
  const char* name;
  std::string content;
  std::string text;    // the error box text
  std::string detail;  // where the reader stopped and what it expected there
};


// Each case ends in the first token or line the reader cannot take; the detail names the file
// line, the token as read and what the reader was looking for there.
std::vector<Rejected> RejectedInputs() {
  // The error box text shared by every token that does not parse as a whole number.
  const std::string notANumber = "入力値が数値ではありません.";
  const std::string response1 = ": expected response 1 of subject 1, whose label \"s\" is on line 5";
  // Text and note given whenever the content has no line starting with "/", including an empty
  // file and one cut by Ctrl-Z before its slash line.
  const std::string noSlash = "見出しの終わりを示す \"/\" で始まる行がありません.";
  const std::string noSlashNote = "no line starts with \"/\" to end the head lines";
  // A 33-byte token (32 zeros then "1") is refused even though its value is 1, and its detail
  // shows the first 32 bytes followed by "...". 2147483648 and $80000000 are one past the 32-bit
  // signed range. Counts out of range are refused with their own text, stimuli outside 1 to 20 and
  // subjects outside 1 to 50. When a subject's responses run over several lines, the detail names
  // both the label line and the line where its responses start.
  return {
      {"letter_as_response", Crlf({"/", "3 1", "x", "y", "s", "1 a 1", "A", "B", "C"}), notANumber,
       "line 6, token \"a\": expected response 2 of subject 1, whose label \"s\" is on line 5"},
      {"trailing_comma", Crlf({"/", "3 1", "x", "y", "s", "1, 2, 1", "A", "B", "C"}), notANumber,
       "line 6, token \"1,\"" + response1},
      {"token_longer_than_32_bytes", Crlf({"/", "2 1", "x", "y", "s", std::string(32, '0') + "1", "a", "b"}),
       notANumber, "line 6, token \"" + std::string(32, '0') + "...\"" + response1},
      {"sign_without_digits", Crlf({"/", "2 1", "x", "y", "s", "+", "a", "b"}), notANumber,
       "line 6, token \"+\"" + response1},
      {"hex_prefix_without_digits", Crlf({"/", "2 1", "x", "y", "s", "0x", "a", "b"}), notANumber,
       "line 6, token \"0x\"" + response1},
      {"decimal_point", Crlf({"/", "2 1", "x", "y", "s", "1.0", "a", "b"}), notANumber,
       "line 6, token \"1.0\"" + response1},
      {"above_32_bits", Crlf({"/", "2 1", "x", "y", "s", "2147483648", "a", "b"}), notANumber,
       "line 6, token \"2147483648\"" + response1},
      {"hex_above_32_bit_signed", Crlf({"/", "2 1", "x", "y", "s", "$80000000", "a", "b"}), notANumber,
       "line 6, token \"$80000000\"" + response1},
      {"letter_in_counts", Crlf({"/", "three 2", "x", "y"}), notANumber,
       "line 2, token \"three\": expected the number of stimuli on the count line"},
      {"letter_for_the_subject_count", Crlf({"/", "3 two", "x", "y"}), notANumber,
       "line 2, token \"two\": expected the number of subjects on the count line"},
      {"non_ascii_token_shown_as_text", Crlf({"/", "2 1", "x", "y", "s", "\x82\x50", "a", "b"}), notANumber,
       "line 6, token \"１\"" + response1},
      {"later_response_names_where_the_subject_began",
       Crlf({"/", "4 1", "x", "y", "s", "1 2", "1 2", "1 ?", "a", "b", "c", "d"}), notANumber,
       "line 8, token \"?\": expected response 6 of subject 1, whose label \"s\" is on line 5 and whose "
       "responses start on line 6"},
      {"too_many_stimuli", Crlf({"/", "21 2", "x", "y"}), "刺激の数 21 が範囲外です（1 から 20 まで）.",
       "line 2, token \"21\": expected the number of stimuli on the count line (1 to 20)"},
      {"no_stimuli", Crlf({"/", "0 2", "x", "y"}), "刺激の数 0 が範囲外です（1 から 20 まで）.",
       "line 2, token \"0\": expected the number of stimuli on the count line (1 to 20)"},
      {"negative_stimuli", Crlf({"/", "-3 2", "x", "y"}), "刺激の数 -3 が範囲外です（1 から 20 まで）.",
       "line 2, token \"-3\": expected the number of stimuli on the count line (1 to 20)"},
      {"too_many_subjects", Crlf({"/", "3", "51", "x", "y"}), "被験者の数 51 が範囲外です（1 から 50 まで）.",
       "line 3, token \"51\": expected the number of subjects on the count line (1 to 50)"},
      {"no_subjects", Crlf({"/", "3 0", "x", "y"}), "被験者の数 0 が範囲外です（1 から 50 まで）.",
       "line 2, token \"0\": expected the number of subjects on the count line (1 to 50)"},
      {"counts_missing", Crlf({"head", "/"}), "刺激の数 0 が範囲外です（1 から 20 まで）.",
       "line 3: expected the number of stimuli on the count line (1 to 20)"},
      {"no_slash_line", Crlf({"head", " /", "3 2"}), noSlash, noSlashNote},
      {"ctrl_z_before_slash_line", "head\r\n\x1a/\r\n3 2\r\n", noSlash, noSlashNote},
      {"empty_file", "", noSlash, noSlashNote},
  };
}

// Gives the Rejected table its own suite.
class DataFileRejects : public test_support::NamedCaseTest<Rejected> {};

// A read that returns hits FAIL; a KitError is compared on text and detail; any other exception
// escapes the catch and gtest reports it as a failure.
TEST_P(DataFileRejects, StopsWithAClearError) {
  const Rejected& c = GetParam();
  auto workspace = std::make_unique<AnalysisWorkspace>();
  try {
    ReadDataContent(c.content, *workspace);
    FAIL() << "accepted";
  } catch (const toolkit::KitError& error) {
    EXPECT_EQ(error.Text(), c.text);
    EXPECT_EQ(error.Detail(), c.detail);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, DataFileRejects, test_support::NamedCases(RejectedInputs()), test_support::CaseName);

// Files typed by hand that do not match their count line, and what the reader
// says about each: the warnings of a read that goes through, or the error
// where it stops, each with the line to look at.
struct Misaligned {
  const char* name;
  std::string content;
  std::vector<std::string> said;  // "warning: line N: ..." in order, then "error: TEXT (DETAIL)"
};

// Here a count line that disagrees with the file shows up either as a warning or as a bad token
// further on. With 3 subjects counted but 2 in the file, "AA" is taken as subject 3's label and
// "BB" fails as its first response. With 3 stimuli counted and six responses on a line, 3 are kept
// and "2 1 1" is warned as left over. A label line of numbers only is warned, except as numbered
// names under the merge note. Labels that match after the cut to two bytes are warned; blank ones
// are not.
std::vector<Misaligned> MisalignedFiles() {
  // Prefix of an error entry; each case closes the parenthesis after its detail.
  const std::string notANumber = "error: 入力値が数値ではありません. (";
  return {
      {"count_line_says_fewer_subjects_than_the_file_has",
       Crlf({"/", "3 2", "x", "y", "S1", "1 2 1", "S2", "2 2 1", "S3", "1 1 2", "AA", "BB", "CC"}),
       {"warning: line 12: text after the last stimulus label: \"BB\" (the count line says 3 stimuli and 2 "
        "subjects)"}},
      {"count_line_says_more_subjects_than_the_file_has",
       Crlf({"/", "3 3", "x", "y", "S1", "1 2 1", "S2", "2 2 1", "AA", "BB", "CC"}),
       {notANumber + "line 10, token \"BB\": expected response 1 of subject 3, whose label \"AA\" is on line "
                     "9)"}},
      {"count_line_says_more_subjects_than_a_file_with_numbered_stimuli_has",
       Crlf({"/", "2 3", "x", "y", "S1", "1", "S2", "2", "1", "2"}),
       {"warning: line 11: the file ends before stimulus label 1 (the count line says 2 stimuli and 3 subjects)"}},
      {"count_line_says_fewer_stimuli_than_the_file_has",
       Crlf({"/", "3 2", "x", "y", "S1", "1 2 1 2 1 1", "S2", "2 2 1 1 1 2", "AA", "BB", "CC", "DD"}),
       {"warning: line 6: responses left over after the 3 responses of subject 1: \"2 1 1\" (3 stimuli make "
        "3 pairs)",
        "warning: line 8: responses left over after the 3 responses of subject 2: \"1 1 2\" (3 stimuli make "
        "3 pairs)",
        "warning: line 12: text after the last stimulus label: \"DD\" (the count line says 3 stimuli and 2 "
        "subjects)"}},
      {"count_line_says_more_stimuli_than_the_file_has",
       Crlf({"/", "4 2", "x", "y", "S1", "1 2 1", "S2", "2 2 1", "AA", "BB", "CC"}),
       {notANumber + "line 7, token \"S2\": expected response 4 of subject 1, whose label \"S1\" is on "
                     "line 5 and whose responses start on line 6)"}},
      {"seventh_response_on_a_line_of_six",
       Crlf({"/", "4 2", "x", "y", "S1", "1 2 1 2 1 1 2", "S2", "2 2 1 1 1 2", "AA", "BB", "CC", "DD"}),
       {"warning: line 6: responses left over after the 6 responses of subject 1: \"2\" (4 stimuli make 6 "
        "pairs)"}},
      {"blank_line_before_a_subjects_label",
       Crlf({"/", "3 2", "x", "y", "S1", "1 2 1", "", "S2", "2 2 1", "AA", "BB", "CC"}),
       {notANumber + "line 8, token \"S2\": expected response 1 of subject 2, whose label line 7 is blank)"}},
      {"blank_line_before_a_numbered_subjects_label",
       Crlf({"/", "3 3", "x", "y", "01", "1 2 1", "", "02", "2 2 1", "03", "1 1 1", "AA", "BB", "CC"}),
       {"warning: line 9: responses left over after the 3 responses of subject 2: \"1\" (3 stimuli make 3 "
        "pairs)"}},
      {"missing_response_with_numbered_labels",
       Crlf({"/", "4 3", "x", "y", "01", "1 2 1 2 1 1", "02", "1 2 1 2 1", "03", "2 2 2 1 1 1", "coffee", "tea",
             "milk", "juice"}),
       {"warning: line 10: the label line of subject 3 holds only numbers: \"2 2 2 1 1 1\"; responses above it "
        "may be missing or extra",
        notANumber + "line 11, token \"coffee\": expected response 1 of subject 3, whose label \"2 \" is on "
                     "line 10)"}},
      {"fewer_stimulus_label_lines_than_stimuli",
       Crlf({"/", "3 1", "x", "y", "s", "1 2 1", "AA", "BB"}),
       {"warning: line 9: the file ends before stimulus label 3 (the count line says 3 stimuli and 1 subject)"}},
      {"file_ends_inside_the_responses", Crlf({"/", "3 2", "x", "y", "s", "1 2 1", "t", "2"}),
       {"warning: line 9: the file ends before response 2 of subject 2 (the count line says 3 stimuli and 2 "
        "subjects)"}},
      {"text_after_the_last_label_after_blank_lines",
       Crlf({"/", "2 1", "x", "y", "s", "1", "a", "b", "", "  ", "\tnotes: run on Monday"}),
       {"warning: line 11: text after the last stimulus label: \"notes: run on Monday\" (the count line says "
        "2 stimuli and 1 subject)"}},
      {"long_text_is_shortened",
       Crlf({"/", "2 1", "x", "y", "s", "1", "a", "b", std::string(50, 'z')}),
       {"warning: line 9: text after the last stimulus label: \"" + std::string(40, 'z') +
        "...\" (the count line says 2 stimuli and 1 subject)"}},
      {"blank_lines_after_the_last_label_are_no_sign",
       Crlf({"/", "2 1", "x", "y", "s", "1", "a", "b", "", " \t"}), {}},
      {"words_after_the_last_response_are_no_sign",
       Crlf({"/", "3 1", "x", "y", "s", "1 2 1   Taro, second session", "a", "b", "c"}), {}},
      {"a_single_number_is_a_label", Crlf({"/", "2 2", "x", "y", "01", "1", "102", "2", "a", "b"}), {}},
      // Numbers as names, as participant IDs are, after the merge's subject numbers.
      {"numbers_as_names_in_a_file_the_merge_wrote",
       Crlf({"Merged by orvik --merge from 2 response files: 7.txt 103.txt", "/", "2 2",
             std::string(MergedSubjectLinesNote), "Responses: pairs (1,2); 1 = the first stimulus of the pair "
             "preferred, 2 = the second.", "01 7", "1", "02 103", "2", "a", "b"}),
       {}},
      {"numbers_as_names_without_the_merge_note",
       Crlf({"/", "2 2", "x", "y", "01 7", "1", "02 103", "2", "a", "b"}),
       {"warning: line 5: the label line of subject 1 holds only numbers: \"01 7\"; responses above it may be "
        "missing or extra",
        "warning: line 7: the label line of subject 2 holds only numbers: \"02 103\"; responses above it may be "
        "missing or extra"}},
      // The merge note does not hide a response line where a label should be.
      {"response_line_where_a_merged_label_should_be",
       Crlf({"/", "3 2", std::string(MergedSubjectLinesNote), "y", "01 7", "1 2", "1", "1 2 1", "02 103", "2 2 2",
             "a", "b", "c"}),
       {"warning: line 8: the label line of subject 2 holds only numbers: \"1 2 1\"; responses above it may be "
        "missing or extra",
        "warning: line 10: responses left over after the 3 responses of subject 2: \"2 2\" (3 stimuli make 3 "
        "pairs)"}},
      {"stimulus_labels_equal_after_the_cut",
       Crlf({"/", "3 1", "x", "y", "s", "1 1 1", "Apple", "Apricot", "Banana"}),
       {"warning: line 8: stimuli 1 and 2 have the same label \"Ap\" (lines 7 and 8: \"Apple\" and \"Apricot\"); a "
        "label is the first two bytes of its line, make those differ"}},
      {"subject_labels_equal_after_the_cut",
       Crlf({"/", "2 3", "x", "y", "Taro", "1", "Hanako", "2", "Takeshi", "1", "a", "b"}),
       {"warning: line 9: subjects 1 and 3 have the same label \"Ta\" (lines 5 and 9: \"Taro\" and \"Takeshi\"); "
        "a label is the first two bytes of its line, make those differ"}},
      {"labels_equal_as_whole_lines", Crlf({"/", "2 1", "x", "y", "s", "1", "\x97\xd1", "\x97\xd1"}),
       {"warning: line 8: stimuli 1 and 2 have the same label \"林\" (lines 7 and 8: \"林\" and \"林\"); a "
        "label is the first two bytes of its line, make those differ"}},
      {"blank_labels_are_no_collision", Crlf({"/", "2 2", "x", "y", "", "1", "  ", "2", "a", "b"}), {}},
      // The error's line is the one an editor shows, past a line feed alone.
      {"error_line_counts_a_line_feed_alone",
       "/\r\n3 1\r\nx\r\ny\r\ns\n1 2\r\n1 x\r\na\r\nb\r\nc\r\n",
       {"warning: line 5: the file mixes line ends (9 lines end with CR LF, 1 with LF alone): in a file with a "
        "carriage return only a carriage return ends a line, so where a line feed stands alone the reader goes "
        "on as on the same line; line numbers here count every line end",
        "error: 入力値が数値ではありません. (line 7, token \"x\": expected response 2 of subject 1, whose label "
        "\"s\\x0A\" is on line 5)"}},
  };
}

// Gives the Misaligned table its own suite.
class DataFileMisaligned : public test_support::NamedCaseTest<Misaligned> {};

// Builds one list in the order a user would read it: every warning, then the error if the read
// stopped.
TEST_P(DataFileMisaligned, SaysWhatDoesNotFitAndWhere) {
  const Misaligned& c = GetParam();
  auto workspace = std::make_unique<AnalysisWorkspace>();
  DataFileReading reading;
  std::vector<std::string> said;
  try {
    ReadDataContent(c.content, *workspace, &reading);
    for (const DataFileWarning& warning : reading.warnings) said.push_back("warning: " + DescribeWarning(warning));
  } catch (const toolkit::KitError& error) {
    // Warnings gathered before the stop stay in the reading, so they are listed here too, ahead of
    // the error.
    for (const DataFileWarning& warning : reading.warnings) said.push_back("warning: " + DescribeWarning(warning));
    said.push_back("error: " + error.Text() + " (" + error.Detail() + ")");
  }
  EXPECT_EQ(said, c.said);
}

INSTANTIATE_TEST_SUITE_P(Table, DataFileMisaligned, test_support::NamedCases(MisalignedFiles()),
                         test_support::CaseName);

// The whole label lines, beside the two bytes of each label, for what shows
// names at full length (the scores CSV).
TEST(DataFile, WholeLabelLinesKeptBesideTheLabels) {
  // Subject 1's line ends in spaces and a tab, subject 2's line is empty and subject 3's starts
  // with a space; the stimulus lines hold a double-byte text and a long word.
  auto workspace = std::make_unique<AnalysisWorkspace>();
  DataFileReading reading;
  ReadDataContent(Crlf({"/", "2 3", "x", "y", "07 Yamada Hanako  \t", "1", "", "2", " P3", "1", "A\x97\xd1\x8c\xe7",
                        "Banana"}),
                  *workspace, &reading);
  // DataFileReading keeps one entry per subject with its whole label line, beside the two-byte
  // label in the workspace.
  std::vector<std::string> subjects;
  for (const DataFileReading::Subject& subject : reading.subjects) subjects.push_back(subject.label);
  // Trailing blanks are dropped from a whole line but a leading space is kept, as " P3" shows.
  EXPECT_EQ(subjects, (std::vector<std::string>{"07 Yamada Hanako", "", " P3"}));
  // Stimulus label lines are kept whole, double-byte bytes and all.
  EXPECT_EQ(reading.stimulusLabels, (std::vector<std::string>{"A\x97\xd1\x8c\xe7", "Banana"}));
  // The workspace label stays the first two bytes of the same line, so " P3" gives " P".
  EXPECT_EQ(workspace->SubjectLabels(3).Bytes(), " P");
}

// How the bytes of a file are taken before the reader sees them.
struct EncodingCase {
  const char* name;
  std::string bytes;
  // Detect lets the bytes decide; ShiftJis and Utf8 force the reading.
  DataEncoding given;
  std::string content;  // in Shift-JIS, when taken
  // Description of the encoding chosen and why, as DataFileContent writes it to its third
  // argument.
  std::string encoding;
  std::string error = {};  // "TEXT (DETAIL)" when refused
};

// Detection weighs the file's lines: a byte-order mark settles it, and text valid in both
// encodings goes to the reading its text favours. A label in the other encoding is refused with
// its line and a line in the majority encoding, while head text only votes. A forced encoding
// takes the bytes without detection, so ShiftJis keeps a UTF-8 mark as three bytes. Nothing after
// Ctrl-Z is looked at, and the Ctrl-Z is dropped. UTF-16 and UTF-32 are refused, with or without a
// mark.
std::vector<EncodingCase> EncodingCases() {
  // Start of the advice shared by every UTF-16 and UTF-32 refusal; each case completes the
  // conversion command with its own source encoding.
  const std::string utf16Note = "save it as UTF-8 or Shift-JIS text (in a spreadsheet, not as \"Unicode Text\"), or "
                                "convert it: iconv -f ";
  // Description for content detected as UTF-8 from its text alone.
  const std::string fromUtf8 = "UTF-8 (it is UTF-8 text and not Shift-JIS text)";
  using enum DataEncoding;
  return {
      {"shift_jis_stays_as_it_is", "/\r\n\x97\xd1\x8c\xe7\r\n", Detect, "/\r\n\x97\xd1\x8c\xe7\r\n", "Shift-JIS"},
      {"ascii_alone_is_shift_jis", "/\r\n1 2\r\n", Detect, "/\r\n1 2\r\n", "Shift-JIS"},
      {"utf8_is_converted", "/\r\n林檎\r\n", Detect, "/\r\n\x97\xd1\x8c\xe7\r\n", fromUtf8},
      {"utf8_mark_is_dropped", "\xEF\xBB\xBF/\r\n林\r\n", Detect, "/\r\n\x97\xd1\r\n",
       "UTF-8 (it starts with a UTF-8 byte-order mark)"},
      {"utf8_mark_before_ascii", "\xEF\xBB\xBF/\r\n", Detect, "/\r\n", "UTF-8 (it starts with a UTF-8 byte-order mark)"},
      // "日" in UTF-8 (E6 97 A5) is also a kanji of level 2 and a half-width
      // katakana in Shift-JIS: valid both ways, it reads as UTF-8.
      {"short_utf8_text_valid_as_both_reads_as_utf8", "/\r\n日\r\n", Detect, "/\r\n\x93\xfa\r\n",
       "UTF-8 (it is Shift-JIS text too, but reads as UTF-8)"},
      // "ﾙザ" in Shift-JIS (D9 83 55) is "كU" in UTF-8.
      {"shift_jis_text_valid_as_both_reads_as_shift_jis", "/\r\n\xD9\x83\x55\r\n", Detect,
       "/\r\n\xD9\x83\x55\r\n", "Shift-JIS (it is UTF-8 text too, but reads as Shift-JIS)"},
      {"utf8_label_pasted_into_shift_jis", "/\r\n\x82\xe8\x82\xf1\x82\xb2\r\n\x82\xdd\x82\xa9\x82\xf1\r\nもも\r\n",
       Detect, "", "",
       "the data file mixes UTF-8 and Shift-JIS text. (line 4, token \"もも\": expected Shift-JIS text, as on line 2 "
       "(\"りんご\") and most of the file, not UTF-8; this text reads as UTF-8; save the whole file in one encoding)"},
      {"shift_jis_label_pasted_into_utf8", "/\r\nりんご\r\n\x82\xe0\x82\xe0\r\nみかん\r\n", Detect, "", "",
       "the data file mixes UTF-8 and Shift-JIS text. (line 3, token \"もも\": expected UTF-8 text, as on line 2 "
       "(\"りんご\") and most of the file, not Shift-JIS; this text reads as Shift-JIS; save the whole file in one "
       "encoding)"},
      {"shift_jis_label_in_a_file_marked_utf8", "\xEF\xBB\xBF/\r\n\x82\xe0\x82\xe0\r\n", Detect, "", "",
       "the data file mixes UTF-8 and Shift-JIS text. (line 2, token \"もも\": expected UTF-8 text, as the byte-order "
       "mark at the start of the file says, not Shift-JIS; this text reads as Shift-JIS; save the whole file in one "
       "encoding)"},
      // The head is free text that the reader passes over: it votes, but a
      // word in the other encoding there is no reason to refuse the file.
      {"utf8_in_the_head_of_shift_jis", "もも\r\n/\r\n\x82\xe8\x82\xf1\x82\xb2\r\n\x82\xdd\x82\xa9\x82\xf1\r\n",
       Detect, "もも\r\n/\r\n\x82\xe8\x82\xf1\x82\xb2\r\n\x82\xdd\x82\xa9\x82\xf1\r\n", "Shift-JIS"},
      {"shift_jis_given_takes_a_mixed_file_as_it_is", "/\r\n\x82\xe0\r\nもも\r\n", ShiftJis,
       "/\r\n\x82\xe0\r\nもも\r\n", "Shift-JIS (as given)"},
      {"utf8_given_takes_a_text_valid_as_both", "/\r\n日\r\n", Utf8, "/\r\n\x93\xfa\r\n", "UTF-8 (as given)"},
      {"shift_jis_given_keeps_every_byte", "\xEF\xBB\xBF/\r\n林\r\n", ShiftJis, "\xEF\xBB\xBF/\r\n林\r\n",
       "Shift-JIS (as given)"},
      {"after_ctrl_z_nothing_is_looked_at", "/\r\n林\x1a\xff\xfe", Detect, "/\r\n\x97\xd1", fromUtf8},
      {"a_few_nul_bytes_are_no_utf16", "/\r\n3 1\0\r\n", Detect, "/\r\n3 1\0\r\n", "Shift-JIS"},
      // EF BB BF 00: a NUL where UTF-16 little-endian puts its NULs, after a
      // UTF-8 mark, which settles it.
      {"utf8_mark_before_nul_bytes_is_utf8", std::string("\xEF\xBB\xBF\0\r", 5), Detect, std::string("\0\r", 2),
       "UTF-8 (it starts with a UTF-8 byte-order mark)"},
      {"character_shift_jis_lacks", "\xEF\xBB\xBF/\r\nx\r\nCafé\r\n", Detect, "", "",
       "the data file holds a character that Shift-JIS cannot hold. (line 3, token \"é\": the file is read as "
       "UTF-8 and converted to Shift-JIS; replace the character)"},
      {"character_shift_jis_lacks_on_a_line_after_a_line_feed_alone", "/\r\n林\n🍎\r\n", Detect, "", "",
       "the data file holds a character that Shift-JIS cannot hold. (line 3, token \"🍎\": the file is read as "
       "UTF-8 and converted to Shift-JIS; replace the character)"},
      {"not_utf8_when_given", "/\r\nab\r\n\x97\xd1\r\n", Utf8, "", "",
       "the data file is not UTF-8 text. (line 3: the file is read as UTF-8, and the bytes there are not UTF-8)"},
      {"utf16_little_endian_by_its_mark", std::string("\xFF\xFE/\0\r\0\n\0", 8), Detect, "", "",
       "the data file is UTF-16 (little-endian) text, which is not read. (" + utf16Note +
           "UTF-16LE -t UTF-8 FILE > NEWFILE)"},
      {"utf16_big_endian_by_its_mark", std::string("\xFE\xFF\0/\0\r\0\n", 8), Detect, "", "",
       "the data file is UTF-16 (big-endian) text, which is not read. (" + utf16Note +
           "UTF-16BE -t UTF-8 FILE > NEWFILE)"},
      {"utf16_little_endian_without_a_mark", std::string("/\0\r\0\n\0" "3\0 \0" "1\0\x97\x67", 14), Detect, "", "",
       "the data file is UTF-16 (little-endian) text, which is not read. (" + utf16Note +
           "UTF-16LE -t UTF-8 FILE > NEWFILE)"},
      // Japanese text has few NUL bytes in UTF-16, and some at even offsets
      // ("一" is U+4E00), but each line feed is a unit of its own.
      {"utf16_little_endian_of_japanese_without_a_mark",
       std::string("\x00\x4e\x7e\x5b\xd4\x6b\x03\x8f\r\0\n\0/\0\r\0\n\0", 18), Detect, "", "",
       "the data file is UTF-16 (little-endian) text, which is not read. (" + utf16Note +
           "UTF-16LE -t UTF-8 FILE > NEWFILE)"},
      {"utf16_big_endian_without_a_mark", std::string("\0/\0\r\0\n\0" "3", 8), Detect, "", "",
       "the data file is UTF-16 (big-endian) text, which is not read. (" + utf16Note +
           "UTF-16BE -t UTF-8 FILE > NEWFILE)"},
      {"utf32_little_endian_by_its_mark", std::string("\xFF\xFE\0\0/\0\0\0", 8), Detect, "", "",
       "the data file is UTF-32 (little-endian) text, which is not read. (" + utf16Note +
           "UTF-32LE -t UTF-8 FILE > NEWFILE)"},
      {"utf32_big_endian_without_a_mark", std::string("\0\0\0/\0\0\0\r\0\0\0\n", 12), Detect, "", "",
       "the data file is UTF-32 (big-endian) text, which is not read. (" + utf16Note +
           "UTF-32BE -t UTF-8 FILE > NEWFILE)"},
  };
}

// Gives the EncodingCase table its own suite.
class DataFileEncoding : public test_support::NamedCaseTest<EncodingCase> {};

TEST_P(DataFileEncoding, IsTakenOrRefusedBeforeTheReaderSeesIt) {
  const EncodingCase& c = GetParam();
  // Receives the description of the encoding chosen; it is checked only when the bytes are taken.
  std::string encoding;
  try {
    const std::string content = DataFileContent(c.bytes, c.given, &encoding);
    // Fails with "taken" when a case that expects a refusal gets content instead.
    EXPECT_EQ(c.error, "") << "taken";
    EXPECT_EQ(content, c.content);
    EXPECT_EQ(encoding, c.encoding);
  } catch (const toolkit::KitError& error) {
    // A refusal is compared as one string, text then detail in parentheses, the same form the
    // table writes.
    EXPECT_EQ(error.Text() + " (" + error.Detail() + ")", c.error);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, DataFileEncoding, test_support::NamedCases(EncodingCases()), test_support::CaseName);

// The example and sample files must be taken byte for byte as Shift-JIS and must read without a
// single warning.
TEST(DataFile, ShippedFilesReadCleanly) {
  for (const std::filesystem::path& file :
       {test_support::DataDir() / "example_3x2.txt", test_support::DataDir() / "max_20x50.txt",
        test_support::DataDir() / "no_solution_3x3.txt", test_support::SourceDir() / "samples/fruits.txt"}) {
    auto workspace = std::make_unique<AnalysisWorkspace>();
    DataFileReading reading;
    const std::string bytes = test_support::Read(file);
    std::string encoding;
    // The content must equal the raw bytes, so no conversion or dropped byte-order mark is allowed
    // for these files.
    EXPECT_TRUE(DataFileContent(bytes, DataEncoding::Detect, &encoding) == bytes) << file << " is taken as it is";
    EXPECT_EQ(encoding, "Shift-JIS") << file;
    // The raw bytes are read directly, since the check above requires them to equal the content.
    ReadDataContent(bytes, *workspace, &reading);
    // Warnings are joined into one string so a failure prints all of them at once.
    std::string warnings;
    for (const DataFileWarning& warning : reading.warnings) warnings += DescribeWarning(warning) + "\n";
    EXPECT_EQ(warnings, "") << file;
  }
}

// A file valid in both encodings warns of the choice on its first label
// line beyond ASCII, before the warnings of the reading; with none, on the
// first text beyond ASCII.
struct BothWays {
  // Name of the case shown in the test output.
  const char* name;
  // Lines of the file, each written with CR LF.
  std::vector<std::string> lines;
  // The warning expected first among the reading's warnings.
  std::string warning;
};

// Gives the BothWays table its own suite.
class DataFileValidInBoth : public test_support::NamedCaseTest<BothWays> {};

// Goes through a real file and ReadDataFile, so encoding detection and reading run as one step and
// their warnings land in the same DataFileReading.
TEST_P(DataFileValidInBoth, WarnsOfTheChoiceWithALabelBothWays) {
  test_support::TempDir dir;
  std::string content;
  // Same joining as Crlf, written out because the lines come as a vector.
  for (const std::string& line : GetParam().lines) content += line + "\r\n";
  test_support::Write(dir / "d.txt", content);
  toolkit::TextInput input(toolkit::FileSpec::Named(dir / "d.txt").As("data file"));
  auto workspace = std::make_unique<AnalysisWorkspace>();
  DataFileReading reading;
  ReadDataFile(input, *workspace, &reading);
  // front() needs a non-empty vector, so the assert stops the test before it is called on none.
  ASSERT_FALSE(reading.warnings.empty());
  // The encoding warning comes ahead of any warning from the reading itself.
  EXPECT_EQ(DescribeWarning(reading.warnings.front()), GetParam().warning);
  // Both cases hold text valid in both encodings that is read as UTF-8.
  EXPECT_EQ(reading.encoding, "UTF-8 (it is Shift-JIS text too, but reads as UTF-8)");
}

INSTANTIATE_TEST_SUITE_P(
    Files, DataFileValidInBoth,
    test_support::NamedCases<BothWays>({
        {"OnTheFirstLabelBeyondAscii",
         {"日本", "/", "2 2", "x", "y", "S1", "1", "もも 2", "2", "A", "もも"},
         "line 8: the file is valid UTF-8 and valid Shift-JIS, and is read as UTF-8, as its text reads: the label "
         "line \"もも 2\" would be \"繧ゅｂ 2\" in Shift-JIS (--encoding shift-jis reads it so)"},
        {"OnTheHeadWhereNoLabelIsBeyondAscii",
         {"x", "日本", "/", "2 1", "x", "y", "S1", "1", "A", "B"},
         "line 2: the file is valid UTF-8 and valid Shift-JIS, and is read as UTF-8, as its text reads: the text "
         "\"日本\" would be \"譌･譛ｬ\" in Shift-JIS (--encoding shift-jis reads it so)"},
    }),
    test_support::CaseName);

// What `orvik --check` shows of a file: the lines each part came from.
TEST(DataFile, ReadingDescribedLineByLine) {
  // The counts stand on two lines, subject 2's label line is empty and its responses run over two
  // lines, and the last stimulus line starts with a tab.
  auto workspace = std::make_unique<AnalysisWorkspace>();
  DataFileReading reading;
  ReadDataContent(Crlf({"head", "/", "3", "2 subjects", "x", "y", "S1", "1 2 1", "", "2 2", "1", "AA", "\x97\xd1",
                        "\tC"}),
                  *workspace, &reading);
  EXPECT_EQ(DescribeReading(reading, *workspace),
            "3 stimuli and 2 subjects on the count line (lines 3-4): 3 responses per subject\n"
            "subject 1 \"S1\": label on line 7, responses on line 8\n"
            "subject 2 \"\": label on line 9, responses on lines 10-11\n"
            "stimulus 1 \"AA\": line 12\n"
            "stimulus 2 \"林\": line 13\n"
            "stimulus 3 \"\\x09C\": line 14\n");
}

TEST(DataFile, ReadingDescribedAsFarAsItGot) {
  auto workspace = std::make_unique<AnalysisWorkspace>();
  DataFileReading reading;
  EXPECT_THROW(ReadDataContent(Crlf({"/", "3 3", "x", "y", "S1", "1 2 1", "S2", "x"}), *workspace, &reading),
               toolkit::InOutError);
  // The description ends with the subject whose label was read but whose responses were not, and
  // says so; subject 3 and the stimuli do not appear.
  EXPECT_EQ(DescribeReading(reading, *workspace),
            "3 stimuli and 3 subjects on the count line (line 2): 3 responses per subject\n"
            "subject 1 \"S1\": label on line 5, responses on line 6\n"
            "subject 2 \"S2\": label on line 7, no responses read\n");
}

// A subject count out of range stops the reading at the count line; the
// responses a subject would have follow from the stimuli all the same.
TEST(DataFile, ReadingStoppedByTheSubjectCountStillSaysTheResponsesPerSubject) {
  // The count line has 3 stimuli and 51 subjects, one over the limit.
  auto workspace = std::make_unique<AnalysisWorkspace>();
  DataFileReading reading;
  EXPECT_THROW(ReadDataContent(Crlf({"/", "3 51"}), *workspace, &reading), toolkit::KitError);
  // The subject count that stopped the read is still shown as read, and 3 stimuli still give 3
  // responses per subject.
  EXPECT_EQ(DescribeReading(reading, *workspace),
            "3 stimuli and 51 subjects on the count line (line 2): 3 responses per subject\n");
}

// A failed read leaves in the workspace whatever it stored before the bad token.
TEST(DataFile, ValuesReadBeforeABadTokenStay) {
  auto workspace = std::make_unique<AnalysisWorkspace>();
  EXPECT_THROW(ReadDataContent(Crlf({"/", "3 2", "x", "y", "s", "1 2 1", "t", "2 z"}), *workspace),
               toolkit::InOutError);
  // Subject 1's last response was stored before the failure on subject 2's line.
  EXPECT_EQ(workspace->Responses(1, 3), 1);
  // "2" precedes "z" on the same line, so it is stored before "z" fails.
  EXPECT_EQ(workspace->Responses(2, 1), 2);
  EXPECT_EQ(workspace->SubjectLabels(2).Bytes(), "t");
}

// A slash line is one whose very first byte is "/"; anything after it is ignored, and a leading
// blank or an empty line does not count.
TEST(DataFile, SlashLine) {
  EXPECT_TRUE(IsSlashLine("/"));
  EXPECT_TRUE(IsSlashLine("/x"));
  EXPECT_FALSE(IsSlashLine(""));
  EXPECT_FALSE(IsSlashLine(" /"));
}

// DataContent writes the head lines, the slash line, the count line (stimuli from the number of
// stimulus label lines, then subjects), the two note lines, each subject's label line and its
// responses on one line, then the stimulus label lines, each ended with CR LF.
TEST(DataFileWriter, WritesTheLayoutLineByLine) {
  DataFileParts parts;
  parts.head = {"two studies", "of fruit"};
  parts.notes = {"labels: two bytes", "responses: 1 or 2"};
  parts.subjects = {{"01 Taro", {1, 2, 1}}, {"02 Hanako", {2, -1, 2147483647}}};
  parts.stimulusLabelLines = {"AA apple", "BB", "CC"};
  // Both sides are escaped so a failure shows the CR and LF bytes instead of breaking the output.
  EXPECT_EQ(test_support::Escaped(DataContent(parts)),
            test_support::Escaped(Crlf({"two studies", "of fruit", "/", "3 2", "labels: two bytes", "responses: 1 or 2", "01 Taro",
                          "1 2 1", "02 Hanako", "2 -1 2147483647", "AA apple", "BB", "CC"})));
}

// With no head and empty notes, the note lines are still written, as two empty lines after the
// count line.
TEST(DataFileWriter, WritesToTheOutputWhatItGivesInMemory) {
  DataFileParts parts;
  parts.subjects = {{"01", {2}}};
  parts.stimulusLabelLines = {"a", "b"};
  test_support::TempDir dir;
  toolkit::TextOutput out(toolkit::FileSpec::Named(dir / "d.txt"), nullptr);
  WriteDataFile(out, parts);
  // The output is closed before it is read back, so the file holds everything written.
  out.Close();
  EXPECT_EQ(test_support::Escaped(test_support::Read(dir / "d.txt")), test_support::Escaped(DataContent(parts)));
  // One stimulus pair per subject, so "2" alone is the whole response line.
  EXPECT_EQ(test_support::Escaped(DataContent(parts)), test_support::Escaped(Crlf({"/", "2 1", "", "", "01", "2", "a", "b"})));
}

// What the writer is given, and the labels the reader then finds: the first
// two bytes of each label line as written.
struct WrittenFile {
  // Name of the case, also used as its test name.
  const char* name;
  DataFileParts parts;
  std::vector<std::string> subjectLabels;
  std::vector<std::string> stimulusLabels;
};

// gtest prints a parameter through PrintTo, so a failure shows the case name instead of a dump of
// its parts.
void PrintTo(const WrittenFile& c, std::ostream* os) { *os << c.name; }

// Builds DataFileParts in member order: head lines, the two note lines, subjects, then stimulus
// label lines.
DataFileParts Parts(std::vector<std::string> head, std::array<std::string, 2> notes,
                    std::vector<DataFileParts::Subject> subjects, std::vector<std::string> stimulusLabelLines) {
  return {std::move(head), std::move(notes), std::move(subjects), std::move(stimulusLabelLines)};
}

// The largest study: 20 stimuli, 50 subjects, each response the subject's
// number times the pair's, signed by the pair.
WrittenFile LargestStudy() {
  // Labels start at 11 so every number has two digits: subjects 11 to 60 and stimuli 11 to 30, so
  // each two-byte label is the whole number and no two collide.
  WrittenFile c{"largest_study", {}, {}, {}};
  for (int s = 1; s <= MaxSubjects; ++s) {
    DataFileParts::Subject& subject = c.parts.subjects.emplace_back();
    subject.labelLine = std::to_string(s + 10) + " subject";
    // Odd pairs are negative and even ones positive, so subject 3 gives -3 for pair 1, 6 for pair
    // 2 and -15 for pair 5.
    for (int k = 1; k <= MaxPairs; ++k) subject.responses.push_back(k % 2 == 0 ? s * k : -s * k);
    c.subjectLabels.push_back(std::to_string(s + 10));
  }
  for (int i = 1; i <= MaxStimuli; ++i) {
    c.parts.stimulusLabelLines.push_back(std::to_string(i + 10) + " stimulus");
    c.stimulusLabels.push_back(std::to_string(i + 10));
  }
  return c;
}

// The expected labels show what the reader finds after the writer has had its say: a carriage
// return, Ctrl-Z or line feed inside the first two bytes of a label line comes back as "?", while
// a line feed after those two bytes leaves the label "01". Carriage returns, a slash or Ctrl-Z in
// the head or notes must not end the head early or cut the content.
std::vector<WrittenFile> WrittenFiles() {
  return {
      {"plain", Parts({"head"}, {"x", "y"}, {{"01 a", {1, 2, 1}}, {"02 b", {2, 2, 2}}}, {"AA", "BB", "CC"}),
       {"01", "02"}, {"AA", "BB", "CC"}},
      {"no_head_lines", Parts({}, {"", ""}, {{"s", {1}}}, {"a", "b"}), {"s"}, {"a", "b"}},
      {"extreme_responses", Parts({}, {"", ""}, {{"s", {-2147483647 - 1, 0, 2147483647}}}, {"a", "b", "c"}), {"s"},
       {"a", "b", "c"}},
      {"carriage_return_before_a_number_in_a_label_line",
       Parts({}, {"", ""}, {{"\r1", {1, 2, 1}}, {"t", {2, 1, 2}}}, {"a", "b", "c"}), {"?1", "t"}, {"a", "b", "c"}},
      {"carriage_return_and_slash_in_a_label_line", Parts({}, {"", ""}, {{"x\r/", {2}}}, {"a", "b"}), {"x?"},
       {"a", "b"}},
      {"ctrl_z_in_a_label_line", Parts({}, {"", ""}, {{"a\x1a", {2}}, {"t", {1}}}, {"a", "b"}), {"a?", "t"},
       {"a", "b"}},
      {"line_feed_in_a_label_line_after_its_label", Parts({}, {"", ""}, {{"01 a\nb", {2}}}, {"a", "b"}), {"01"},
       {"a", "b"}},
      {"line_feed_as_a_label_byte", Parts({"a\nb"}, {"\n", ""}, {{"a\n", {2}}}, {"a", "b"}), {"a?"}, {"a", "b"}},
      {"empty_label_line", Parts({}, {"", ""}, {{"", {1}}, {"t", {2}}}, {"a", "b"}), {"", "t"}, {"a", "b"}},
      {"carriage_return_and_slash_in_the_head", Parts({"from x\r/", "y"}, {"", ""}, {{"s", {1}}}, {"a", "b"}),
       {"s"}, {"a", "b"}},
      {"ctrl_z_in_the_head", Parts({"from \x1a.txt"}, {"", ""}, {{"s", {1}}}, {"a", "b"}), {"s"}, {"a", "b"}},
      {"carriage_returns_in_the_notes", Parts({}, {"a\rb", "\r\r"}, {{"s", {1}}}, {"a", "b"}), {"s"}, {"a", "b"}},
      {"double_byte_labels", Parts({}, {"", ""}, {{"\x8e\x71\x8e\x71", {1}}}, {"\x97\xd1\x8c\xe7", "\x93\x8d"}),
       {"\x8e\x71"}, {"\x97\xd1", "\x93\x8d"}},
      LargestStudy(),
  };
}

// Uses TestWithParam directly, with case names from the lambda at its instantiation.
class DataFileWriterReadsBack : public ::testing::TestWithParam<WrittenFile> {};

TEST_P(DataFileWriterReadsBack, EveryResponseAndLabelWithoutAWarning) {
  const WrittenFile& c = GetParam();
  const std::string content = DataContent(c.parts);
  // Shows the first 400 bytes of the written file, escaped, with any failure below.
  SCOPED_TRACE("the file: \"" + test_support::Escaped(content.substr(0, 400)) + "\"");
  auto workspace = std::make_unique<AnalysisWorkspace>();
  DataFileReading reading;
  // A file the writer made must read without throwing, or nothing below can be checked.
  ASSERT_NO_THROW(ReadDataContent(content, *workspace, &reading));
  std::vector<std::string> warnings;
  for (const DataFileWarning& warning : reading.warnings) warnings.push_back(DescribeWarning(warning));
  // A written file must also give no warning at all, not even of misalignment or labels that
  // collide.
  EXPECT_EQ(warnings, std::vector<std::string>{});
  // Counts are asserted so the loops below stay within the subjects and stimuli the workspace
  // holds.
  ASSERT_EQ(workspace->StimulusCount, static_cast<int>(c.parts.stimulusLabelLines.size()));
  ASSERT_EQ(workspace->SubjectCount, static_cast<int>(c.parts.subjects.size()));
  for (std::size_t s = 0; s < c.parts.subjects.size(); ++s) {
    // Labels are compared escaped so a "?" and a control byte are told apart in the failure text.
    EXPECT_EQ(test_support::Escaped(std::string(workspace->SubjectLabels(s + 1).Bytes())), test_support::Escaped(c.subjectLabels[s]))
        << "subject " << s + 1;
    for (std::size_t k = 0; k < c.parts.subjects[s].responses.size(); ++k)
      EXPECT_EQ(workspace->Responses(s + 1, k + 1), c.parts.subjects[s].responses[k])
          << "subject " << s + 1 << " pair " << k + 1;
  }
  for (std::size_t i = 0; i < c.stimulusLabels.size(); ++i)
    EXPECT_EQ(test_support::Escaped(std::string(workspace->StimulusLabels(i + 1).Bytes())), test_support::Escaped(c.stimulusLabels[i]))
        << "stimulus " << i + 1;
}

// Each run is named after its case; the names are plain identifiers as gtest needs.
INSTANTIATE_TEST_SUITE_P(Table, DataFileWriterReadsBack, ::testing::ValuesIn(WrittenFiles()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

}  // namespace kit::analysis
