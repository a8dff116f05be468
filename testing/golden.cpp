/*
 * Golden-file checks for tests: MatchesGolden reads the expected file and compares it whole with
 * the actual text. On a missing file or any difference it writes the actual text to NAME.actual
 * and returns a failure. That failure shows the first differing line of both, passed through
 * Escaped.
 */
#include "testing/golden.h"

#include <cstdio>

#include "testing/test_files.h"

namespace kit::test_support {

std::string Escaped(std::string_view text) {
  std::string shown;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (c == '\r') shown += "\\r";
    else if (c == '\n') shown += "\\n";
    else if (c == '\t') shown += "\\t";
    else if (c == '\\') shown += "\\\\";
    else if (byte >= 0x20 && byte < 0x7F) shown += c;
    else {
      // Five bytes hold "\x", two hex digits and the NUL; byte is unsigned, so %02X never prints
      // more than two digits.
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      shown += hex;
    }
  }
  return shown;
}

namespace {

// Line `index` (from 0) of `text`, its line feed included, or "" past the end.
std::string_view LineOf(std::string_view text, std::size_t start) {
  // `start` is the byte offset where a line begins; with no later line feed the rest of the text
  // is returned.
  if (start >= text.size()) return {};
  std::size_t end = text.find('\n', start);
  return text.substr(start, end == std::string_view::npos ? std::string_view::npos : end + 1 - start);
}

}  // namespace

::testing::AssertionResult MatchesGolden(const std::string& actual, const std::filesystem::path& expected) {
  // A missing file still fails, but the .actual file gives a first version to review and copy.
  if (!std::filesystem::exists(expected)) {
    std::filesystem::path actualPath = expected;
    actualPath += ".actual";
    Write(actualPath, actual);
    return ::testing::AssertionFailure() << "no expected file " << expected << "; actual output written to "
                                         << actualPath;
  }
  const std::string wanted = Read(expected);
  if (actual == wanted) return ::testing::AssertionSuccess();

  std::size_t offset = 0;
  while (offset < actual.size() && offset < wanted.size() && actual[offset] == wanted[offset]) ++offset;
  // Example: "ab\ncd" against "ab\nce" gives offset 4; the rfind finds 2, so lineStart is 3 and
  // lineNumber 2.
  std::size_t lineStart = wanted.rfind('\n', offset == 0 ? 0 : offset - 1);
  // With offset 0, a line feed at position 0 would make lineStart 1, so 0 is forced.
  lineStart = (lineStart == std::string::npos || offset == 0) ? 0 : lineStart + 1;
  std::size_t lineNumber = 1;
  for (std::size_t i = 0; i < lineStart; ++i)
    if (wanted[i] == '\n') ++lineNumber;

  std::filesystem::path actualPath = expected;
  actualPath += ".actual";
  Write(actualPath, actual);
  // Both lines are cut at the same lineStart, which lies inside the shared prefix of the two
  // texts.
  return ::testing::AssertionFailure()
         << "output differs from " << expected << " at byte " << offset << ", line " << lineNumber << "\n"
         << "  expected: " << Escaped(LineOf(wanted, lineStart)) << "\n"
         << "  actual:   " << Escaped(LineOf(actual, lineStart)) << "\n"
         << "sizes: expected " << wanted.size() << " bytes, actual " << actual.size() << " bytes; actual output in "
         << actualPath;
}

}  // namespace kit::test_support
