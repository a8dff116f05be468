/*
 * Tests conversion between UTF-8 and Shift-JIS, and the FirstCharacters helper. A whole character
 * with no Shift-JIS form becomes one question mark, while each byte of broken or cut-off UTF-8
 * becomes its own. FirstCharacters counts a code point, or a lone invalid byte, as one character.
 */
#include "toolkit/shift_jis.h"

#include <gtest/gtest.h>

namespace kit::toolkit {

TEST(ShiftJis, ConvertsAndReplacesWhatItCannotHold) {
  struct Case {
    const char* name;
    std::string utf8;
    std::string sjis;
  } cases[] = {
      {"ascii", "data/run 1.txt", "data/run 1.txt"},
      {"title", "固有値（eta**2）=", "\x8c\xc5\x97\x4c\x92\x6c\x81\x69" "eta**2\x81\x6a="},
      {"half-width katakana", "ｱ", "\xb1"},
      {"emoji has no Shift-JIS form", "a\xF0\x9F\x98\x80" "b", "a?b"},
      {"hangul has no Shift-JIS form", "\xED\x95\x9C.txt", "?.txt"},
      {"invalid UTF-8 bytes each become ?", "a\xFF\xFE" "b", "a??b"},
      {"truncated sequence at the end", "a\xE6\x9E", "a??"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToShiftJis(c.utf8), c.sjis) << c.name;
  }
}

// Japanese text converted to Shift-JIS and back must come out unchanged.
TEST(ShiftJis, RoundTripsJapaneseText) {
  const std::string text = "入力データファイル ==> 果物.txt";
  EXPECT_EQ(FromShiftJis(ToShiftJis(text)), text);
  EXPECT_EQ(FromShiftJis("\x82"), "\xEF\xBF\xBD");
}
TEST(FirstCharacters, CountsCodePointsAndEachInvalidByteAsOne) {
  EXPECT_EQ(FirstCharacters("abc", 2), "ab");
  EXPECT_EQ(FirstCharacters("あいう", 2), "あい");
  EXPECT_EQ(FirstCharacters("\xff\xfe" "a", 2), "\xff\xfe");
  EXPECT_EQ(FirstCharacters("a", 5), "a");
  EXPECT_EQ(FirstCharacters("\xe3\x81", 1), "\xe3");  // a cut sequence: one byte at a time
}

}  // namespace kit::toolkit
