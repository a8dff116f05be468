#include "errors.h"

#include <gtest/gtest.h>

#include <cerrno>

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
    InOutError error = ErrorFromErrno(c.error, c.folderMissing);
    EXPECT_EQ(error.Code(), c.code) << c.error;
    EXPECT_EQ(error.Text(), c.text) << c.error;
  }
}
