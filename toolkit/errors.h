#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kit::toolkit {

// A place in an input file: the line, the token read there when there is one
// (as text for the user, already converted to UTF-8), and what the reader
// expected there ("response 3 of subject 1"), when it knows.
struct InputPlace {
  int line = 0;
  std::optional<std::string> token;
  std::string expected;
};

// "line 12, token "1,"", or "line 3" without a token.
std::string DescribePlace(const InputPlace& place);

// The kit's error: a message for the user and, where known, the file it
// concerns, the place in that file and a plain note on the cause. Libraries
// throw it, a window handler that it leaves shows Text() in the error box with
// Detail() beneath, the command line prints both on one line (OneLine()), so
// both say the same thing. Text() is the fixed message of the system;
// Detail() is English.
// Messages are UTF-8.
class KitError : public std::exception {
 public:
  explicit KitError(std::string message, std::optional<InputPlace> where = {});

  // The message as the error box shows it: the closing full stop rule applied.
  const std::string& Text() const { return text_; }
  const std::optional<InputPlace>& Where() const { return where_; }
  // Where() described for the user, or empty.
  std::string WhereText() const { return where_ ? DescribePlace(*where_) : std::string(); }
  const char* what() const noexcept override { return text_.c_str(); }

  // The file by its role and name, `data file "d.txt"`; empty when the failure
  // concerns no file. A file already named stays: the innermost knows best.
  const std::string& File() const { return file_; }
  void NameFile(std::string described);
  // Why, in plain words: "its folder does not exist".
  const std::string& Note() const { return note_; }
  void SetNote(std::string note) { note_ = std::move(note); }

  // File, place, what was expected and the note, for a person:
  //   data file "d.txt", line 6, token "x": expected response 3 of subject 1
  //   report file "r/x.txt": its folder does not exist
  // Empty when the error knows none of them.
  std::string Detail() const;
  // The error on one line, as a command line prints it after the program's
  // name: Text(), then Detail() in parentheses when there is one.
  std::string OneLine() const;

 private:
  std::string text_;
  std::optional<InputPlace> where_;
  std::string file_;
  std::string note_;
};

// A failed file operation, with its error code in the table of messages below.
class InOutError : public KitError {
 public:
  explicit InOutError(int code, std::optional<InputPlace> where = {});
  // A failure that has a message of its own rather than a table entry.
  InOutError(int code, std::string message, std::optional<InputPlace> where);

  int Code() const { return code_; }

 private:
  int code_;
};

// A floating-point fault (invalid operation, division by zero, overflow).
class ArithmeticError : public KitError {
 public:
  ArithmeticError();
};

// Text that should have been an integer.
class ConversionError : public KitError {
 public:
  explicit ConversionError(std::string_view text);
};

// Error codes of failed file operations. The numbers are the ones the messages
// are keyed by; Linux errno values are mapped onto them by CodeFromErrno.
namespace io_code {
constexpr int FileNotFound = 2;
constexpr int PathNotFound = 3;
constexpr int TooManyOpenFiles = 4;
constexpr int AccessDenied = 5;
constexpr int InvalidHandle = 6;
constexpr int SharingViolation = 32;
constexpr int ReadBeyondEnd = 100;
constexpr int DiskFull = 101;
constexpr int NotOpenForOutput = 105;
constexpr int InvalidNumber = 106;
}  // namespace io_code

// The message for a code, without the closing full stop.
std::string IoErrorMessage(int code);

// Appends a full stop when the last character sorts after one, as the error box
// does: "ファイルが見つかりません" gets one, "I/O エラー (6)" does not.
std::string WithClosingStop(std::string_view message);

// The error for a failed open, read, write or close with this errno. ENOENT is
// "file not found" unless the caller says the folder meant to hold the file is
// missing. An errno without an entry of its own keeps its value as the code and
// gets the generic message, also where the value equals a code of the table.
// The note says the cause in plain words.
InOutError ErrorFromErrno(int error, bool folderMissing = false);

}  // namespace kit::toolkit
