#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

// Text files as bytes, with the failures of the operating system turned into
// InOutError. No conversion of any kind happens here.

// A file name as the user gave it. An empty name stands for a standard stream
// that a windowed program does not have, and fails as it would there; the
// command line names the real standard streams with `standardStream`.
struct FileSpec {
  std::string name;
  bool standardStream = false;

  static FileSpec Named(std::string name) { return {std::move(name), false}; }
  static FileSpec Standard(std::string shownAs) { return {std::move(shownAs), true}; }
};

class TextInput {
 public:
  // Opens for reading. A missing file is code 2, a missing folder on the way code 3.
  explicit TextInput(const FileSpec& file);
  ~TextInput();
  TextInput(const TextInput&) = delete;
  TextInput& operator=(const TextInput&) = delete;

  // Reads everything from the current position to the end of the file. An empty
  // name fails here with code 6, as reading an absent standard input does.
  std::string ReadAll();

  void Close();

  // True when `path` names the file this input holds open, by any spelling or link.
  bool IsSameFile(const std::string& path) const;

 private:
  int fd_ = -1;
  bool ownsFd_ = false;
  struct stat identity_ {};
  bool hasIdentity_ = false;
};

// How a named output file is held while it is open. Both apply to regular files
// only; a device or a pipe is written as it is.
struct OutputOptions {
  // An exclusive advisory lock (flock) is taken before the file is emptied and
  // held until it is closed: a file locked so by another writer fails with code
  // 32 and keeps its content. Readers are not hindered.
  bool exclusive = false;
  // Flush() and Close() also carry the written bytes to the storage device (fsync).
  bool durable = false;
};

class TextOutput {
 public:
  // Creates (or replaces) the file. A file that `heldOpen` reads cannot be
  // replaced, as on a system that locks open files: code 32, nothing truncated.
  // An empty name fails with code 105.
  TextOutput(const FileSpec& file, const TextInput* heldOpen, OutputOptions options = {});
  ~TextOutput();  // writes out what is buffered and closes, if Close() did not run
  TextOutput(const TextOutput&) = delete;
  TextOutput& operator=(const TextOutput&) = delete;

  void Write(std::string_view bytes);
  void EndLine() { Write("\r\n"); }
  // Hands the buffered text to the file now (and to the device when durable).
  // On a failure the part not written stays buffered.
  void Flush();
  // Writes out the buffered text and closes the file. When writing or syncing
  // fails, the error is thrown, the unwritten rest is dropped and the file stays
  // open; the next Close() then only closes it. Once closed, Close() does nothing.
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

 private:
  void WriteBuffer();

  int fd_ = -1;
  bool ownsFd_ = false;
  bool durable_ = false;
  bool closeFailed_ = false;
  std::string buffer_;
};
