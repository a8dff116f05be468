/*
 * Checks how toolkit errors turn into text. A message gets a closing stop only after certain
 * characters. Numeric codes map to fixed texts, or to "I/O エラー (n)" when they have none. errno
 * values map onto those codes, with a note that gives the cause. The file, the place, the
 * expectation and the note are joined into Detail(), and OneLine() puts the detail in parentheses.
 * The expected numbers assume Linux errno values.
 */
#include "toolkit/errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>

namespace kit::toolkit {

// Going by these cases, no stop is added after ',', '-' or ')', which come before '.' in code
// order. One is added after '/', a digit, a letter or a Japanese character, which come after it.
// An empty message stays empty.
TEST(ErrorText, ClosingStopOnlyAfterCharactersThatSortAfterIt) {
  struct Case {
    const char* message;
    const char* shown;
  } cases[] = {
      {"ファイルが見つかりません", "ファイルが見つかりません."},
      {"I/O エラー (103)", "I/O エラー (103)"},
      {"QL3 is called too many times", "QL3 is called too many times."},
      {"calculation accuracy error occurred.", "calculation accuracy error occurred."},
      {"ends in a comma,", "ends in a comma,"},
      {"ends in a slash/", "ends in a slash/."},
      {"ends in a dash-", "ends in a dash-"},
      {"ends in a digit 7", "ends in a digit 7."},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(WithClosingStop(c.message), c.shown) << c.message;
}

// Codes 2–5, 100, 101 and 106 have texts of their own, and each ends in a stop. Any other code
// gives "I/O エラー (n)" with the number and no stop, since it ends in ')'.
TEST(ErrorText, MessagesByCode) {
  struct Case {
    int code;
    const char* text;
  } cases[] = {
      {2, "ファイルが見つかりません."},
      {3, "不正なファイル名です."},
      {4, "オープンしたファイルが多すぎます."},
      {5, "ファイルへのアクセスが拒否されました."},
      {100, "ファイルの末尾以降を読み込みました."},
      {101, "ディスクがいっぱいです."},
      {106, "入力値が数値ではありません."},
      {6, "I/O エラー (6)"},
      {32, "I/O エラー (32)"},
      {103, "I/O エラー (103)"},
      {105, "I/O エラー (105)"},
  };
  for (const Case& c : cases) {
    InOutError error(c.code);
    EXPECT_EQ(error.Code(), c.code);
    EXPECT_EQ(error.Text(), c.text) << c.code;
  }
  EXPECT_EQ(ArithmeticError().Text(), "不正な浮動小数点数演算命令.");
  EXPECT_EQ(ConversionError("x1").Text(), "'x1' は整数ではありません.");
}

TEST(ErrorText, ErrnoMapsOntoTheTable) {
  struct Case {
    int error;
    bool folderMissing;
    int code;
    const char* text;
  } cases[] = {
      {ENOENT, false, 2, "ファイルが見つかりません."},
      {ENOENT, true, 3, "不正なファイル名です."},
      {ENOTDIR, false, 3, "不正なファイル名です."},
      {ENAMETOOLONG, false, 3, "不正なファイル名です."},
      {EMFILE, false, 4, "オープンしたファイルが多すぎます."},
      {ENFILE, false, 4, "オープンしたファイルが多すぎます."},
      {EACCES, false, 5, "ファイルへのアクセスが拒否されました."},
      {EPERM, false, 5, "ファイルへのアクセスが拒否されました."},
      {EROFS, false, 5, "ファイルへのアクセスが拒否されました."},
      {ENOSPC, false, 101, "ディスクがいっぱいです."},
      {EDQUOT, false, 101, "ディスクがいっぱいです."},
      // EIO is 5 on Linux: it must not read as "access denied".
      {EIO, false, EIO, "I/O エラー (5)"},
      {EFBIG, false, EFBIG, "I/O エラー (27)"},
  };
  for (const Case& c : cases) {
    // folderMissing turns ENOENT into code 3 instead of 2. errno values with no entry, such as EIO
    // or EFBIG, keep their own number as the code.
    InOutError error = ErrorFromErrno(c.error, c.folderMissing);
    EXPECT_EQ(error.Code(), c.code) << c.error;
    EXPECT_EQ(error.Text(), c.text) << c.error;
  }
}

// The detail reads "file, place: expected ...; note", with only the parts known.
TEST(ErrorText, DetailJoinsFilePlaceExpectationAndNote) {
  struct Case {
    const char* name;
    const char* file;
    std::optional<InputPlace> where;
    const char* note;
    const char* detail;
  } cases[] = {
      {"nothing known", "", std::nullopt, "", ""},
      {"file only", "data file \"d.txt\"", std::nullopt, "", "data file \"d.txt\""},
      {"file and note", "report file \"r/x.txt\"", std::nullopt, "its folder does not exist",
       "report file \"r/x.txt\": its folder does not exist"},
      {"note only", "", std::nullopt, "no line starts with \"/\"", "no line starts with \"/\""},
      {"place without token", "", InputPlace{3, std::nullopt, ""}, "", "line 3"},
      {"everything", "data file \"d.txt\"", InputPlace{6, "x", "response 3 of subject 1"}, "a note",
       "data file \"d.txt\", line 6, token \"x\": expected response 3 of subject 1; a note"},
      {"place and expectation", "", InputPlace{2, "21", "the number of stimuli"}, "",
       "line 2, token \"21\": expected the number of stimuli"},
  };
  for (const Case& c : cases) {
    KitError error("message", c.where);
    // NameFile is called only for a non-empty label, which leaves File() empty in the cases
    // without one.
    if (*c.file != '\0') error.NameFile(c.file);
    error.SetNote(c.note);
    EXPECT_EQ(error.Detail(), c.detail) << c.name;
    // Text() is the message with its closing stop, whatever detail is set.
    EXPECT_EQ(error.Text(), "message.") << c.name;
  }
}

TEST(ErrorText, OneLineHasTheDetailInParenthesesOnlyWhenThereIsOne) {
  KitError bare("ファイルが見つかりません");
  // With no detail, OneLine() is Text() alone and has no empty parentheses.
  EXPECT_EQ(bare.OneLine(), "ファイルが見つかりません.");
  KitError named("ファイルが見つかりません", InputPlace{4, "x", ""});
  named.NameFile("study file \"s.txt\"");
  EXPECT_EQ(named.OneLine(), "ファイルが見つかりません. (study file \"s.txt\", line 4, token \"x\")");
}

TEST(ErrorText, TheInnermostFileNameStays) {
  KitError error("message");
  error.NameFile("data file \"d.txt\"");
  // The second NameFile leaves the first label in place, so an outer caller that names its own
  // file does not hide the file where the error arose.
  error.NameFile("report file \"r.txt\"");
  EXPECT_EQ(error.File(), "data file \"d.txt\"");
}

TEST(ErrorText, ErrnoNotesSayTheCause) {
  struct Case {
    int error;
    bool folderMissing;
    const char* note;
  } cases[] = {
      {ENOENT, false, "it does not exist"},
      {ENOENT, true, "its folder does not exist"},
      {ENOTDIR, false, "a part of its path is not a folder"},
      {EACCES, false, "permission denied"},
      {EROFS, false, "the file system is read-only"},
      {EISDIR, false, "it is a folder"},
      {ENOSPC, false, "the disk is full"},
      {EFBIG, false, "File too large"},  // no entry of its own: the system's words
  };
  // Every errno in the cases has a note of its own except EFBIG, whose note is the system's own
  // message.
  for (const Case& c : cases) EXPECT_EQ(ErrorFromErrno(c.error, c.folderMissing).Note(), c.note) << c.error;
}

}  // namespace kit::toolkit
