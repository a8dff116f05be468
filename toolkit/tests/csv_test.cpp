/*
 * Tests the CSV writer and reader from toolkit/csv.h. Table-driven suites check how CsvField and
 * AppendCsvField quote, which contents ReadCsv accepts, with each row's starting line, and the
 * exact message for each content it rejects. The accept and reject cases are run again through
 * ReadCsvFile on a temporary file read in pieces as small as one byte, and the results must match
 * the in-memory reading. Separate tests cover round-tripping the writer's output, the
 * record-length limit, column lookup by name and the file label in errors.
 */
#include "toolkit/csv.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "testing/test_files.h"

namespace kit::toolkit {

namespace {

using Fields = std::vector<std::string>;

// A case for the quoting suite: name becomes the test's suffix, text is the input and field is the
// exact output expected.
struct Quoting {
  const char* name;
  std::string text;
  std::string field;
};

// gtest calls this to show a parameter in failure messages, so only the input text is printed.
void PrintTo(const Quoting& c, std::ostream* out) { *out << ::testing::PrintToString(c.text); }

class CsvFieldTest : public ::testing::TestWithParam<Quoting> {};

TEST_P(CsvFieldTest, QuotesOnlyWhatMustBeQuoted) {
  const Quoting& c = GetParam();
  EXPECT_EQ(CsvField(c.text), c.field);
  // Starting from "x," checks that AppendCsvField adds to the line rather than replacing it.
  std::string line = "x,";
  AppendCsvField(line, c.text);
  EXPECT_EQ(line, "x," + c.field) << "appended after what the line holds";
}

// The cases show that leading and trailing spaces alone do not cause quoting. A quote is doubled
// inside a field wrapped in quotes: " becomes """".
INSTANTIATE_TEST_SUITE_P(
    Texts, CsvFieldTest,
    ::testing::Values(Quoting{"Plain", "りんご", "りんご"}, Quoting{"Empty", "", ""},
                      Quoting{"SpacesStayBare", " a b ", " a b "}, Quoting{"Comma", "a,b", "\"a,b\""},
                      Quoting{"Quotes", "say \"hi\"", "\"say \"\"hi\"\"\""}, Quoting{"OnlyAQuote", "\"", "\"\"\"\""},
                      Quoting{"LineFeed", "two\nlines", "\"two\nlines\""},
                      Quoting{"CarriageReturn", "a\rb", "\"a\rb\""}),
    [](const ::testing::TestParamInfo<Quoting>& info) { return std::string(info.param.name); });

// What a reading should give: the header and each row with the line it starts on.
struct ExpectedRow {
  // The 1-based line on which the record starts, which can be earlier than its last line when a
  // quoted field holds line breaks.
  int line;
  Fields fields;
};

struct Accepted {
  const char* name;
  std::string content;
  Fields header;
  std::vector<ExpectedRow> rows;
};

void PrintTo(const Accepted& c, std::ostream* out) { *out << ::testing::PrintToString(c.content); }

class ReadCsvAcceptsTest : public ::testing::TestWithParam<Accepted> {};

TEST_P(ReadCsvAcceptsTest, GivesTheFieldsAndTheLineOfEachRow) {
  const Accepted& c = GetParam();
  const CsvTable table = ReadCsv(c.content);
  EXPECT_EQ(table.header.line, 1);
  EXPECT_EQ(table.header.fields, c.header);
  // ASSERT stops the test before the loop indexes past the shorter vector.
  ASSERT_EQ(table.rows.size(), c.rows.size());
  for (std::size_t r = 0; r < c.rows.size(); ++r) {
    EXPECT_EQ(table.rows[r].fields, c.rows[r].fields) << "row " << r + 1;
    EXPECT_EQ(table.rows[r].line, c.rows[r].line) << "row " << r + 1;
  }
}

// The file is read in pieces as small as one byte, so that a record, a field
// in quotes, a doubled quote, a line end and the byte-order mark each fall
// across the end of what was read.
constexpr std::size_t Pieces[] = {1, 2, 3, 5, 64};

// Writes the content to a temporary file labelled "table", so errors name it as table "path". The
// piece size is then passed to ReadCsvFile as the size of each read.
CsvTable ReadInPieces(const std::string& content, std::size_t piece) {
  test_support::TempDir dir;
  const std::string path = dir / "t.csv";
  test_support::Write(path, content);
  TextInput input(FileSpec::Named(path).As("table"));
  return ReadCsvFile(input, piece);
}

TEST_P(ReadCsvAcceptsTest, GivesTheSameFromAFileReadInSmallPieces) {
  const Accepted& c = GetParam();
  // The in-memory reading is the reference that every piece size must reproduce.
  const CsvTable whole = ReadCsv(c.content);
  for (std::size_t piece : Pieces) {
    const CsvTable table = ReadInPieces(c.content, piece);
    EXPECT_EQ(table.header.fields, whole.header.fields) << piece << "-byte pieces";
    ASSERT_EQ(table.rows.size(), whole.rows.size()) << piece << "-byte pieces";
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
      EXPECT_EQ(table.rows[r].fields, whole.rows[r].fields) << piece << "-byte pieces, row " << r + 1;
      EXPECT_EQ(table.rows[r].line, whole.rows[r].line) << piece << "-byte pieces, row " << r + 1;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Contents, ReadCsvAcceptsTest,
    ::testing::Values(
        Accepted{"HeaderOnly", "a,b\r\n", {"a", "b"}, {}},
        Accepted{"HeaderWithoutALineEnd", "a,b", {"a", "b"}, {}},
        Accepted{"CrLfLineEnds", "a,b\r\n1,2\r\n3,4\r\n", {"a", "b"}, {{2, {"1", "2"}}, {3, {"3", "4"}}}},
        Accepted{"LfLineEnds", "a,b\n1,2\n3,4\n", {"a", "b"}, {{2, {"1", "2"}}, {3, {"3", "4"}}}},
        Accepted{"MixedLineEnds", "a\r\n1\n2\r\n", {"a"}, {{2, {"1"}}, {3, {"2"}}}},
        Accepted{"LastRowWithoutALineEnd", "a,b\r\n1,2", {"a", "b"}, {{2, {"1", "2"}}}},
        Accepted{"ByteOrderMarkPassedOver", "\xEF\xBB\xBFtrial,rt\n1,2\n", {"trial", "rt"}, {{2, {"1", "2"}}}},
        Accepted{"Utf8Text", "名前,値\n林檎,1\n", {"名前", "値"}, {{2, {"林檎", "1"}}}},
        Accepted{"SpacesBelongToTheField", "a, b\n 1 ,2\n", {"a", " b"}, {{2, {" 1 ", "2"}}}},
        Accepted{"EmptyFields", "a,b,c\n,,\n", {"a", "b", "c"}, {{2, {"", "", ""}}}},
        Accepted{"CommaInQuotes", "a,b\n\"1,5\",x\n", {"a", "b"}, {{2, {"1,5", "x"}}}},
        Accepted{"DoubledQuotes", "a\n\"say \"\"hi\"\"\"\n", {"a"}, {{2, {"say \"hi\""}}}},
        Accepted{"EmptyFieldInQuotes", "a,b\n\"\",x\n", {"a", "b"}, {{2, {"", "x"}}}},
        Accepted{"QuotedHeader", "\"a,1\",b\n", {"a,1", "b"}, {}},
        Accepted{"LineBreaksInQuotesMoveTheNextRowDown",
                 "a,b\n\"two\r\nlines\",x\n\"three\nmore\nlines\",y\nlast,z\n",
                 {"a", "b"},
                 {{2, {"two\r\nlines", "x"}}, {4, {"three\nmore\nlines", "y"}}, {7, {"last", "z"}}}},
        Accepted{"CarriageReturnAloneInQuotes", "a\n\"x\ry\"\n", {"a"}, {{2, {"x\ry"}}}},
        Accepted{"EmptyLineIsOneEmptyField", "a\n\nb\n", {"a"}, {{2, {""}}, {3, {"b"}}}}),
    [](const ::testing::TestParamInfo<Accepted>& info) { return std::string(info.param.name); });

// message is Text() followed by Detail() in parentheses, the form that Described builds.
struct Rejected {
  const char* name;
  std::string content;
  std::string message;  // Text(), then Detail() in parentheses
};

void PrintTo(const Rejected& c, std::ostream* out) { *out << ::testing::PrintToString(c.content); }

// Joins the two parts of an error the way the Rejected cases write them.
std::string Described(const KitError& error) { return error.Text() + " (" + error.Detail() + ")"; }

class ReadCsvRejectsTest : public ::testing::TestWithParam<Rejected> {};

TEST_P(ReadCsvRejectsTest, SaysWhereAndWhatWasExpected) {
  const Rejected& c = GetParam();
  try {
    const CsvTable table = ReadCsv(c.content);
    // Reaching this line means the content was read when it should have thrown.
    ADD_FAILURE() << "read " << table.rows.size() << " rows";
  } catch (const CsvError& error) {
    EXPECT_EQ(Described(error), c.message);
  }
}

TEST_P(ReadCsvRejectsTest, SaysTheSameReadFromAFileInSmallPiecesAndNamesIt) {
  const Rejected& c = GetParam();
  for (std::size_t piece : Pieces) {
    try {
      const CsvTable table = ReadInPieces(c.content, piece);
      ADD_FAILURE() << "read " << table.rows.size() << " rows in " << piece << "-byte pieces";
    } catch (const CsvError& error) {
      // A file reading adds the file to Detail(). The message is therefore rebuilt from the place
      // and the expectation only, so it can be compared with the in-memory message.
      EXPECT_EQ(error.Text() + " (" + error.WhereText() + ": expected " + error.Where()->expected + ")", c.message)
          << piece << "-byte pieces";
      // The label given in ReadInPieces must start the file part.
      EXPECT_TRUE(error.File().starts_with("table \"")) << error.File();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Contents, ReadCsvRejectsTest,
    ::testing::Values(
        Rejected{"Empty", "", "the CSV file is empty. (line 1: expected a header row naming the columns)"},
        Rejected{"ByteOrderMarkAlone", "\xEF\xBB\xBF",
                 "the CSV file is empty. (line 1: expected a header row naming the columns)"},
        Rejected{"RowWithFewerFields", "a,b,c\n1,2,3\n1,2\n",
                 "a row has 2 fields where the header has 3. (line 3: expected 3 fields, one for each column of the "
                 "header)"},
        Rejected{"RowWithMoreFields", "a\r\n1,2\r\n",
                 "a row has 2 fields where the header has 1. (line 2: expected 1 field, one for each column of the "
                 "header)"},
        Rejected{"EmptyLineAfterTheLastRow", "a,b\n1,2\n\n",
                 "a row has 1 field where the header has 2. (line 3: expected 2 fields, one for each column of the "
                 "header)"},
        Rejected{"WrongRowAfterALineBreakInQuotes", "a,b\n\"x\ny\",1\n2\n",
                 "a row has 1 field where the header has 2. (line 4: expected 2 fields, one for each column of the "
                 "header)"},
        Rejected{"QuoteNotClosed", "a,b\n1,\"open\nstill open\n",
                 "a field in quotes is not closed. (line 2: expected a closing quote before the end of the file for "
                 "the field that opens on this line)"},
        Rejected{"TextAfterTheClosingQuote", "a,b\n1,\"x\ny\"z,2\n",
                 "text after the closing quote of a field. (line 3, token \"z\": expected a comma or a line end "
                 "after the closing quote)"},
        Rejected{"QuoteInsideAFieldThatIsNotQuoted", "size,b\n5\" screen,2\n",
                 "a quote inside a field that does not start with one. (line 2, token \"5\"\": expected a quote "
                 "only in a field in quotes, doubled there)"},
        Rejected{"CarriageReturnWithoutALineFeed", "a,b\r1,2\r\n",
                 "a carriage return without a line feed. (line 1: expected a line feed after the carriage return, "
                 "or the field in quotes)"},
        Rejected{"CarriageReturnAtTheEnd", "a,b\n1,2\r",
                 "a carriage return without a line feed. (line 2: expected a line feed after the carriage return, "
                 "or the field in quotes)"}),
    [](const ::testing::TestParamInfo<Rejected>& info) { return std::string(info.param.name); });

TEST(ReadCsv, ALongTokenIsShownCutBeforeAWholeCharacter) {
  try {
    // 39 bytes of 'x', a three-byte character and a stray quote. The token shown stops before the
    // character rather than split it.
    ReadCsv("a\n" + std::string(39, 'x') + "林\"\n");
    ADD_FAILURE() << "read";
  } catch (const CsvError& error) {
    ASSERT_TRUE(error.Where().has_value());
    EXPECT_EQ(error.Where()->token, std::string(39, 'x') + "...");
  }
}

TEST(ReadCsv, WhatTheFieldWriterWritesReadsBackAsItWas) {
  // The texts hold commas, quotes, a lone carriage return, line feeds and multibyte text, each of
  // which the writer must quote or pass through.
  const Fields texts = {"plain", "", "a,b", "\"", "say \"hi\"", "two\r\nlines", "x\ry", "end\n", "林檎, 梨"};
  for (const char* lineEnd : {"\r\n", "\n"}) {
    std::string content;
    // The same line is written twice, so the first reads back as the header and the second as the
    // only row.
    for (std::size_t row = 0; row < 2; ++row) {
      for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) content += ',';
        AppendCsvField(content, texts[i]);
      }
      content += lineEnd;
    }
    const CsvTable table = ReadCsv(content);
    EXPECT_EQ(table.header.fields, texts) << ::testing::PrintToString(content);
    ASSERT_EQ(table.rows.size(), 1u) << ::testing::PrintToString(content);
    EXPECT_EQ(table.rows[0].fields, texts);
  }
}

// A record is cut off at MaxRecordBytes: one of that length reads, one byte
// more is an error at the line the record starts on, in memory, from a file
// in pieces, in quotes, and from a device that never ends a line.
TEST(ReadCsv, ARecordLongerThanTheLimitIsAnErrorAtItsLine) {
  constexpr std::size_t Max = CsvRecordReader::MaxRecordBytes;
  // The x field is the second row (index 1), and it is exactly Max bytes long without its line
  // end.
  const std::string longest = "a\n1\n" + std::string(Max, 'x') + "\r\n";
  EXPECT_EQ(ReadCsv(longest).rows.at(1).fields.at(0).size(), Max);
  EXPECT_EQ(ReadInPieces(longest, 64).rows.at(1).fields.at(0).size(), Max);

  const std::string tooLong = "a\n1\n2\n" + std::string(Max + 1, 'x') + "\n";
  const std::string unclosed = "a\n1\n2\n\"" + std::string(Max, 'x') + "\n3\n";
  // The literal fixes the limit at 1048576 bytes; the message is the same whether the line is long
  // or a quote is never closed.
  const std::string expected = "a row longer than 1048576 bytes. (line 4: expected its line end within 1048576 bytes "
                               "of its start (is this a CSV file, and is every field in quotes closed?))";
  for (const std::string* content : {&tooLong, &unclosed}) {
    const std::string shown = content == &tooLong ? "a long line" : "a field in quotes never closed";
    try {
      ReadCsv(*content);
      ADD_FAILURE() << shown << " read in memory";
    } catch (const CsvError& error) {
      EXPECT_EQ(Described(error), expected) << shown << " in memory";
    }
    // Piece sizes run from far below the limit up to the limit itself.
    for (std::size_t piece : {std::size_t{64}, std::size_t{1} << 16, std::size_t{1} << 20}) {
      try {
        ReadInPieces(*content, piece);
        ADD_FAILURE() << shown << " read in " << piece << "-byte pieces";
      } catch (const CsvError& error) {
        EXPECT_EQ(error.Text() + " (" + error.WhereText() + ": expected " + error.Where()->expected + ")", expected)
            << shown << " in " << piece << "-byte pieces";
      }
    }
  }

  // /dev/zero never yields a line end, so only the limit can end the reading. The default piece
  // size is used.
  TextInput endless(FileSpec::Named("/dev/zero").As("table"));
  try {
    ReadCsvFile(endless);
    ADD_FAILURE() << "/dev/zero read";
  } catch (const CsvError& error) {
    EXPECT_EQ(Described(error), "a row longer than 1048576 bytes. (table \"/dev/zero\", line 1: expected its line end "
                                "within 1048576 bytes of its start (is this a CSV file, and is every field in quotes "
                                "closed?))");
  }
}

TEST(CsvTable, FindsAColumnByItsName) {
  // "pair" is a header name twice, to test which of two equal names is found.
  const CsvTable table = ReadCsv("subject,pair,choice,pair\n1,2,left,3\n");
  EXPECT_EQ(table.FindColumn("subject"), 0u);
  EXPECT_EQ(table.FindColumn("choice"), 2u);
  EXPECT_EQ(table.FindColumn("pair"), 1u) << "the first of two alike";
  EXPECT_EQ(table.FindColumn("Choice"), std::nullopt) << "names are compared as they are";
  EXPECT_EQ(table.FindColumn("rt"), std::nullopt);
  // Column gives the index directly when the name is present.
  EXPECT_EQ(table.Column("choice"), 2u);
}

TEST(CsvTable, AColumnThatIsNeededButMissingIsAnErrorAtTheHeader) {
  const CsvTable table = ReadCsv("\xEF\xBB\xBFsubject,pair\n1,2\n");
  try {
    table.Column("choice");
    ADD_FAILURE() << "found";
  } catch (const CsvError& error) {
    EXPECT_EQ(Described(error),
              "a column that is needed is missing. (line 1: expected a column named \"choice\" in the header)");
  }
}

TEST(ReadCsvFile, NamesTheFileInItsErrors) {
  test_support::TempDir dir;
  test_support::Write(dir / "log.csv", "a,b\n1\n");
  TextInput input(FileSpec::Named(dir / "log.csv").As("response-time log"));
  try {
    ReadCsvFile(input);
    ADD_FAILURE() << "read";
  } catch (const CsvError& error) {
    // The label given with As comes before the quoted path in the detail.
    EXPECT_EQ(Described(error), "a row has 1 field where the header has 2. (response-time log \"" + (dir / "log.csv") +
                                    "\", line 2: expected 2 fields, one for each column of the header)");
  }

  test_support::Write(dir / "good.csv", "a,b\n1,2\n");
  // A FileSpec without As still reads.
  TextInput good(FileSpec::Named(dir / "good.csv"));
  EXPECT_EQ(ReadCsvFile(good).rows.at(0).fields, (Fields{"1", "2"}));
}

}  // namespace

}  // namespace kit::toolkit
