/*
 * Builds the kit's error messages. The constructor fixes the message text with its closing stop,
 * and the file, place and note are added afterwards. Detail() and OneLine() join these parts for
 * display. Errno values and io_code numbers map to messages and notes here, so file failures read
 * alike throughout the kit.
 */
#include "toolkit/errors.h"

#include <cerrno>
#include <cstring>

namespace kit::toolkit {

namespace {

// The last code point of a UTF-8 text, or 0 for an empty one.
char32_t LastCodePoint(std::string_view text) {
  if (text.empty()) return 0;
  // Steps back over continuation bytes (10xxxxxx) to the lead byte; a continuation byte at the
  // very start is taken as the lead.
  std::size_t start = text.size() - 1;
  while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  auto lead = static_cast<unsigned char>(text[start]);
  // The lead byte's high bits give the number of continuation bytes, and the mask keeps only its
  // payload bits: 0xE3 has two more bytes and keeps 0x03.
  int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  char32_t value = extra == 0 ? lead : lead & (0x3F >> extra);
  for (std::size_t i = start + 1; i < text.size(); ++i)
    value = (value << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
  return value;
}

}  // namespace

std::string DescribePlace(const InputPlace& place) {
  std::string text = "line " + std::to_string(place.line);
  if (place.token) text += ", token \"" + *place.token + "\"";
  return text;
}

KitError::KitError(std::string message, std::optional<InputPlace> where)
    : text_(WithClosingStop(message)), where_(std::move(where)) {}

void KitError::NameFile(std::string described) {
  if (file_.empty()) file_ = std::move(described);
}

std::string KitError::Detail() const {
  // Two parts are built: the file and place joined by ", ", and the expectation and note joined by
  // "; ". They are joined by ": " when both exist, so an error with only a note reads "it does not
  // exist".
  std::string head = file_;
  auto add = [](std::string& text, std::string_view separator, const std::string& part) {
    if (part.empty()) return;
    if (!text.empty()) text += separator;
    text += part;
  };
  add(head, ", ", WhereText());
  std::string tail;
  if (where_ && !where_->expected.empty()) tail = "expected " + where_->expected;
  add(tail, "; ", note_);
  if (tail.empty()) return head;
  return head.empty() ? tail : head + ": " + tail;
}

std::string KitError::OneLine() const {
  const std::string detail = Detail();
  return detail.empty() ? text_ : text_ + " (" + detail + ")";
}

InOutError::InOutError(int code, std::optional<InputPlace> where)
    : KitError(IoErrorMessage(code), std::move(where)), code_(code) {}

InOutError::InOutError(int code, std::string message, std::optional<InputPlace> where)
    : KitError(std::move(message), std::move(where)), code_(code) {}

ArithmeticError::ArithmeticError() : KitError("不正な浮動小数点数演算命令") {}

ConversionError::ConversionError(std::string_view text)
    : KitError("'" + std::string(text) + "' は整数ではありません") {}

std::string IoErrorMessage(int code) {
  switch (code) {
    case io_code::FileNotFound: return "ファイルが見つかりません";
    case io_code::PathNotFound: return "不正なファイル名です";
    case io_code::TooManyOpenFiles: return "オープンしたファイルが多すぎます";
    case io_code::AccessDenied: return "ファイルへのアクセスが拒否されました";
    case io_code::ReadBeyondEnd: return "ファイルの末尾以降を読み込みました";
    case io_code::DiskFull: return "ディスクがいっぱいです";
    case io_code::InvalidNumber: return "入力値が数値ではありません";
    default: return "I/O エラー (" + std::to_string(code) + ")";
  }
}

std::string WithClosingStop(std::string_view message) {
  std::string text(message);
  // The comparison is by code point: ')' is 0x29 and '.' is 0x2E, so a closing parenthesis or an
  // existing stop gets none, while a digit or a letter gets one. An empty message gets none.
  if (LastCodePoint(message) > U'.') text += '.';
  return text;
}

InOutError ErrorFromErrno(int error, bool folderMissing) {
  int code = 0;
  const char* note = nullptr;
  switch (error) {
    case ENOENT:
      code = folderMissing ? io_code::PathNotFound : io_code::FileNotFound;
      note = folderMissing ? "its folder does not exist" : "it does not exist";
      break;
    case ENOTDIR: code = io_code::PathNotFound; note = "a part of its path is not a folder"; break;
    case ENAMETOOLONG: code = io_code::PathNotFound; note = "the name is too long"; break;
    case EINVAL: code = io_code::PathNotFound; note = "the name is not valid"; break;
    case ELOOP: code = io_code::PathNotFound; note = "too many symbolic links"; break;
    case EMFILE:
    case ENFILE: code = io_code::TooManyOpenFiles; note = "too many files are open"; break;
    case EACCES:
    case EPERM: code = io_code::AccessDenied; note = "permission denied"; break;
    case EROFS: code = io_code::AccessDenied; note = "the file system is read-only"; break;
    case EISDIR: code = io_code::AccessDenied; note = "it is a folder"; break;
    case ETXTBSY: code = io_code::AccessDenied; note = "it is a program that is running"; break;
    case ENOSPC: code = io_code::DiskFull; note = "the disk is full"; break;
    case EDQUOT: code = io_code::DiskFull; note = "the disk quota is used up"; break;
    // There is no note, and code 6 has no table entry, so the message is the generic one with 6.
    case EBADF: code = io_code::InvalidHandle; break;
    default: {
      // The errno is used as the code with a message of its own instead of going through
      // IoErrorMessage, so a value equal to a table code does not show that code's message.
      InOutError unmapped(error, "I/O エラー (" + std::to_string(error) + ")", {});
      unmapped.SetNote(std::strerror(error));
      return unmapped;
    }
  }
  InOutError mapped(code);
  if (note != nullptr) mapped.SetNote(note);
  return mapped;
}

}  // namespace kit::toolkit
