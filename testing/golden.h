#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace kit::test_support {

// Compares `actual` byte for byte with the committed file `expected`. On a
// mismatch the actual bytes are written beside it (NAME.actual, which git
// ignores) and the failure names the first differing line, both versions
// shown with their bytes escaped. Accepting a change means reviewing that
// difference and copying the .actual file over the expected one.
::testing::AssertionResult MatchesGolden(const std::string& actual, const std::filesystem::path& expected);

// `text` with CR, LF, tab and every byte outside printable ASCII escaped, so a
// difference in line ends or Shift-JIS bytes can be seen in a terminal.
std::string Escaped(std::string_view text);

}  // namespace kit::test_support
