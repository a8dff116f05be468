#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kit::toolkit {

class Progress;

// Text files as bytes, with the failures of the operating system turned into
// InOutError. No conversion of any kind happens here. Every error thrown here
// names its file by role and name (KitError::File()).

// A file name as the user gave it. An empty name stands for a standard stream
// that a windowed program does not have, and fails as it would there; the
// command line names the real standard streams with `standardStream`. `role`
// is what the file is to the user ("data file"), for the messages.
struct FileSpec {
  std::string name;
  bool standardStream = false;
  std::string role = "file";

  static FileSpec Named(std::string name) { return {std::move(name), false}; }
  static FileSpec Standard(std::string shownAs) { return {std::move(shownAs), true}; }
  FileSpec As(std::string fileRole) const {
    FileSpec entry = *this;
    entry.role = std::move(fileRole);
    return entry;
  }
};

// A size for a message: "16 MiB", "64 KiB", "1053000 bytes".
std::string SizeText(std::size_t bytes);

// A named file as errors name it: `data file "d.txt"`.
std::string DescribedFile(std::string_view role, std::string_view name);

// True when the two names reach one file: by identity where both exist (any
// spelling, symbolic or hard link), else by the absolute path with the links
// that exist followed.
bool SameFile(const std::string& a, const std::string& b);

// A name's file, looked up once (one stat), for comparing many names with one
// another: SameAs() answers as SameFile() does for the two names, without
// asking the system again unless one of them reaches no file.
class FileIdentity {
 public:
  explicit FileIdentity(std::string name);

  bool SameAs(const FileIdentity& other) const;
  bool Exists() const { return exists_; }

 private:
  friend class TextInput;
  // The absolute path with the links that exist followed, worked out on first
  // use; empty when it cannot be.
  const std::filesystem::path& Resolved() const;

  std::string name_;
  bool exists_ = false;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  mutable std::optional<std::filesystem::path> resolved_;
};

// The descriptor a name reaches through /dev/stdout, /dev/fd/N or
// /proc/self/fd/N, when that descriptor is open in this process: an output
// given so is written to that descriptor, as standard output is for "-".
std::optional<int> DescriptorNamed(const std::string& name);

class TextInput {
 public:
  // Opens for reading. A missing file is code 2, a missing folder on the way code 3.
  explicit TextInput(const FileSpec& file);
  ~TextInput();
  TextInput(const TextInput&) = delete;
  TextInput& operator=(const TextInput&) = delete;

  // Reads everything from the current position to the end of the file, which
  // may hold at most `limit` bytes: reading stops at the first byte past it
  // with a KitError that names the file and the limit (a device such as
  // /dev/zero never ends). An empty name fails here with code 6, as reading an
  // absent standard input does.
  std::string ReadAll(std::size_t limit);
  // Reads up to `size` bytes into `buffer` and returns how many; 0 at the end
  // of the file. Fails as ReadAll does. For a reader that streams a file of
  // any size, holding only a part at a time.
  std::size_t Read(char* buffer, std::size_t size);

  // From now on every read tells `progress` the share of the file read so
  // far, under `phase`, where the file's size is known (a regular file, also
  // one on standard input); a pipe or a terminal tells nothing. Null stops it.
  void ReportProgress(Progress* progress, std::string phase);

  void Close();

  // True when `path` names the file this input holds open, by any spelling or link.
  bool IsSameFile(const std::string& path) const;
  // The same for a file looked up before.
  bool IsSameFile(const FileIdentity& file) const;

  // The file for messages: `data file "d.txt"`, `data file (standard input)`.
  const std::string& Described() const { return described_; }
  const std::string& Role() const { return role_; }

 private:
  // Tells the progress, if any, that `bytes` more were read.
  void Advance(std::size_t bytes);

  int fd_ = -1;
  bool ownsFd_ = false;
  struct stat identity_ {};
  bool hasIdentity_ = false;
  std::string described_;
  std::string role_;
  Progress* progress_ = nullptr;
  std::string phase_;
  double toRead_ = 0;  // bytes, from where the progress began to the end
  double read_ = 0;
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

class OutputGroup;

class TextOutput {
 public:
  enum class Replacement {
    // The file is emptied at once and holds what was written so far; after a
    // failure it keeps the part written before it.
    AsWritten,
    // A regular file, or one that does not exist yet, is written as a new file
    // in the same folder, which Close() syncs to the disk and renames over the
    // name; until then the old file stays as it was, and a failure or a
    // destruction without Close() removes the new one. A symbolic link is
    // followed to its last target, which is replaced; the link stays. The
    // replaced file's permission bits are kept (and its owner where the
    // process may set it). Anything else (a device, a pipe, a standard stream)
    // is written directly as with AsWritten: nothing is created beside it.
    WhenComplete,
  };

  // Creates (or replaces) the file. A file that `heldOpen` reads cannot be
  // replaced, as on a system that locks open files: code 32, nothing
  // truncated. An empty name fails with code 105. With WhenComplete a file
  // that may not be written is refused (code 5) as AsWritten refuses it, even
  // where the folder would allow a rename over it.
  TextOutput(const FileSpec& file, const TextInput* heldOpen,
             Replacement replacement = Replacement::AsWritten);
  // Written as it goes (AsWritten), locked and synced as `options` say.
  TextOutput(const FileSpec& file, const TextInput* heldOpen, OutputOptions options);
  // AsWritten: writes out what is buffered and closes, if Close() did not run
  // (and did not fail). WhenComplete: removes the new file; the old one stays.
  ~TextOutput();
  TextOutput(const TextOutput&) = delete;
  TextOutput& operator=(const TextOutput&) = delete;

  void Write(std::string_view bytes);
  // The line end of the kit's files, CR LF.
  void EndLine() { Write("\r\n"); }
  void WriteLine(std::string_view line) {
    Write(line);
    EndLine();
  }
  // Hands the buffered text to the file now (and to the device when durable).
  // On a failure the part not written stays buffered.
  void Flush();
  // Writes out the buffered text and closes the file; with WhenComplete, syncs
  // and renames the new file over the old. When that fails the error is
  // thrown: a new file of WhenComplete is removed; otherwise the unwritten rest
  // is dropped and the file stays open (and locked), and the next Close() only
  // closes it. Once closed, Close() does nothing.
  void Close();
  // Close() up to the rename: the new file of WhenComplete is written, synced
  // and closed, and `group` renames it when it commits. Any other output
  // simply closes. On a failure the new file is removed, as by Close().
  void CloseInto(OutputGroup& group);
  bool IsOpen() const { return fd_ >= 0; }

  const std::string& Described() const { return described_; }
  // The file the bytes go to until Close(): the new file of WhenComplete, else
  // the name itself. For a writer that opens a file by its name (a printer
  // printing to a file) rather than handing bytes to Write().
  const std::string& WorkingName() const { return temporary_.empty() ? name_ : temporary_; }

 private:
  TextOutput(const FileSpec& file, const TextInput* heldOpen, Replacement replacement, OutputOptions options);
  void Open(const FileSpec& file, Replacement replacement, OutputOptions options);
  void OpenBesideTarget(const std::string& target, const struct stat* replaced);
  void WriteBuffer();
  void Finish(OutputGroup* group);
  void CloseWith(OutputGroup* group);
  void Abandon() noexcept;

  int fd_ = -1;
  bool ownsFd_ = false;
  bool durable_ = false;
  bool closeFailed_ = false;
  std::string buffer_;
  std::string described_;
  std::string name_;
  // WhenComplete on a regular file: the new file, and the name it replaces.
  std::string temporary_;
  std::string target_;
  // Where the signal handler finds the new file; -1 when it has no place there.
  int temporarySlot_ = -1;
};

// The outputs of one job, replaced together: each is written and synced on
// its own (TextOutput::CloseInto), then Commit() renames them all and syncs
// each of their folders once, so n files in one folder cost n + 1 flushes
// where closing them one by one costs 2n. Until Commit() every old file stays
// as it was, and a group destroyed without committing removes the new files.
class OutputGroup {
 public:
  OutputGroup() = default;
  ~OutputGroup();
  OutputGroup(const OutputGroup&) = delete;
  OutputGroup& operator=(const OutputGroup&) = delete;

  // Renames every new file over its name, in the order they were closed into
  // the group, then syncs the folders. A rename that fails is thrown as the
  // error of its file; the files renamed before it stay new, the ones after it
  // are removed and their old files stay.
  void Commit();

 private:
  friend class TextOutput;
  struct Rename {
    std::string temporary;
    std::string target;
    std::string described;
    int slot = -1;
  };
  void Discard(std::size_t from) noexcept;

  std::vector<Rename> renames_;
};

}  // namespace kit::toolkit
