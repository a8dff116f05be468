#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

// Files for tests that write real files, and comparison with expected (golden)
// files. A mismatch writes the actual bytes beside the expected file as
// NAME.actual; accepting a change means reviewing that file and copying it over.
namespace test_files {

inline std::filesystem::path SourceDir() { return KIT_SOURCE_DIR; }

inline std::string Read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void Write(const std::filesystem::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// A fresh folder that is removed with the object.
class TempDir {
 public:
  TempDir() {
    static int serial = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("kit_test_" + std::to_string(getpid()) + "_" + std::to_string(serial++));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Printable ASCII as it is, every other byte as \xNN, CR and LF as \r and \n.
inline std::string Escaped(std::string_view bytes) {
  std::string text;
  for (unsigned char c : bytes) {
    if (c == '\r') text += "\\r";
    else if (c == '\n') text += "\\n";
    else if (c >= 0x20 && c < 0x7F && c != '\\') text += static_cast<char>(c);
    else {
      const char* hex = "0123456789abcdef";
      text += "\\x";
      text += hex[c >> 4];
      text += hex[c & 15];
    }
  }
  return text;
}

// Equal bytes, or a failure that names the first differing line and shows it
// in both versions.
inline ::testing::AssertionResult MatchesGolden(const std::string& actual, const std::filesystem::path& expectedPath) {
  if (!std::filesystem::exists(expectedPath))
    return ::testing::AssertionFailure() << "no expected file " << expectedPath;
  std::string expected = Read(expectedPath);
  if (actual == expected) return ::testing::AssertionSuccess();

  std::filesystem::path actualPath = expectedPath;
  actualPath.replace_extension(".actual");
  Write(actualPath, actual);
  auto [a, e] = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
  std::size_t at = static_cast<std::size_t>(a - actual.begin());
  std::size_t lineStart = actual.rfind('\n', at == 0 ? 0 : at - 1);
  lineStart = (lineStart == std::string::npos || at == 0) ? 0 : lineStart + 1;
  auto lineFrom = [&](const std::string& text) {
    if (lineStart >= text.size()) return std::string("(end of file)");
    std::size_t end = text.find('\n', lineStart);
    return Escaped(std::string_view(text).substr(lineStart, end == std::string::npos ? end : end - lineStart + 1));
  };
  return ::testing::AssertionFailure()
         << "differs from " << expectedPath.filename() << " at byte " << at << ", line "
         << 1 + std::count(actual.begin(), actual.begin() + static_cast<std::ptrdiff_t>(lineStart), '\n') << "\n"
         << "  expected: " << lineFrom(expected) << "\n"
         << "  actual:   " << lineFrom(actual) << "\n"
         << "sizes: expected " << expected.size() << ", actual " << actual.size() << " bytes; actual written to "
         << actualPath << "\n"
         << "compare: diff <(iconv -f CP932 " << expectedPath << ") <(iconv -f CP932 " << actualPath << ")";
}

}  // namespace test_files
