/*
 * Prints rows of many field kinds through NamedCase<Row> with gtest's PrintToString and checks
 * each printed line against the expected one. The same rows also check that each parameterized
 * test is named after its row's name field. PrintCases builds the rows and their printed lines,
 * and INSTANTIATE_TEST_SUITE_P feeds them to both tests through NamedCases and CaseName.
 */
#include "testing/named_cases.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace kit::test_support {

namespace {

// Rows of every kind of field a table holds, and the line each prints as.

struct NameFirst {
  const char* name;
  int count;
  const char* text;
};

struct NameInTheMiddle {
  int before;
  std::string name;
  int after;
};

struct Texts {
  const char* name;
  // Holds a quote, CR, LF, tab, backslash and the bytes 0x01 and 0x7F, all expected back as
  // escapes, with hex for the control bytes.
  std::string escaped;
  const char* utf8;
  // High bytes that are not valid UTF-8 are expected in hex, while the printable byte between them
  // prints as itself.
  std::string shiftJis;
  const char* none;
};

struct Reals {
  const char* name;
  long double tenth;
  // Set to 1 + 2^-63, which the expectation prints with twenty significant digits, the fewest that
  // read back to the same value.
  long double justAboveOne;
  double half;
  long double infinity;
  long double notANumber;
};

// Batch is 7 so the expectation shows an enum printed as its underlying value, not its position.
enum class Job { Window, Batch = 7 };

struct Point {
  int x;
  long double y;
};

struct Nested {
  const char* name;
  bool flag;
  Job job;
  std::optional<int> some;
  std::optional<std::string> none;
  Point point;
  std::vector<Point> points;
  std::vector<std::vector<long double>> rows;
};

// Gives the Functions row a plain function pointer beside a std::function, and both are expected
// as <function>.
int Twice(int n) { return 2 * n; }

struct Functions {
  const char* name;
  std::function<std::string()> bytes;
  int (*twice)(int);
};

struct LongList {
  const char* name;
  std::vector<int> values;
};

struct OwnPrinter {
  const char* name;
  int width;
  int height;
};

std::ostream& operator<<(std::ostream& out, const OwnPrinter& row) { return out << row.width << " x " << row.height; }

struct OwnPrinterOfTwoLines {
  const char* name;
};

// The CR LF and LF this writes are expected back as \r\n and \n, keeping the row on one line.
std::ostream& operator<<(std::ostream& out, const OwnPrinterOfTwoLines&) { return out << "first\nsecond\r\n"; }

template <typename Row>
std::string Printed(const Row& row) {
  return ::testing::PrintToString(NamedCase<Row>{row});
}

struct PrintCase {
  const char* name;
  std::string printed;
  std::string expected;
};

std::vector<PrintCase> PrintCases() {
  // Forty values against an expected list of the first 32 followed by "...".
  std::vector<int> fortyValues;
  for (int i = 1; i <= 40; ++i) fortyValues.push_back(i);
  std::string expectedForty = "{";
  for (int i = 1; i <= 32; ++i) expectedForty += std::to_string(i) + ", ";
  expectedForty += "...}";

  return {
      {"NameThenTheOtherFieldsInTheirOrder", Printed(NameFirst{"Digit", 2, "2"}), R"(Digit {2, "2"})"},
      {"NameLeftOutWhereverItStands", Printed(NameInTheMiddle{1, "Middle", 3}), "Middle {1, 3}"},
      {"TextQuotedAndEscapedUtf8AsItIsOtherBytesInHex",
       Printed(Texts{"Texts", "a \"b\"\r\n\t\\\x01\x7f", "山田 花子", "\x8e\x71 \xe5", nullptr}),
       R"(Texts {"a \"b\"\r\n\t\\\x01\x7F", "山田 花子", "\x8Eq \xE5", nullptr})"},
      {"RealsInTheFewestDigitsThatReadBackExactly",
       Printed(Reals{"Reals", 0.1L, 1.0L + 0x1p-63L, 0.5, std::numeric_limits<long double>::infinity(),
                     std::numeric_limits<long double>::quiet_NaN()}),
       "Reals {0.1, 1.0000000000000000001, 0.5, inf, nan}"},
      {"NestedStructsContainersOptionalsAndEnums",
       Printed(Nested{"Nested", true, Job::Batch, 3, std::nullopt, {1, -0.25L}, {{2, 0.5L}, {3, 1}}, {{1, 2}, {}}}),
       "Nested {true, 7, 3, nullopt, {1, -0.25}, {{2, 0.5}, {3, 1}}, {{1, 2}, {}}}"},
      {"FunctionsWithoutTheirAddresses", Printed(Functions{"Functions", [] { return std::string(); }, Twice}),
       "Functions {<function>, <function>}"},
      {"ContainersCutAfterThirtyTwoElements", Printed(LongList{"Forty", fortyValues}), "Forty {" + expectedForty + "}"},
      {"RowWithAnOperatorOfItsOwnPrintedByIt", Printed(OwnPrinter{"Window", 800, 565}), "Window 800 x 565"},
      {"LineBreaksEscapedSoThatTheRowStaysOnOneLine", Printed(OwnPrinterOfTwoLines{"TwoLines"}),
       R"(TwoLines first\nsecond\r\n)"},
  };
}

class NamedCasePrinting : public NamedCaseTest<PrintCase> {};

TEST_P(NamedCasePrinting, ShowsTheRowOnOneLine) {
  EXPECT_EQ(GetParam().printed, GetParam().expected);
}

// The test name is the TEST_P name, a slash, and what CaseName makes of the row, expected to be
// its name field.
TEST_P(NamedCasePrinting, NamesTheTestAfterTheRow) {
  EXPECT_EQ(::testing::UnitTest::GetInstance()->current_test_info()->name(),
            std::string("NamesTheTestAfterTheRow/") + GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Rows, NamedCasePrinting, NamedCases(PrintCases()), CaseName);

}  // namespace

}  // namespace kit::test_support
