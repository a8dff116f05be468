#include "toolkit/text_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>
#include <utility>

#include "toolkit/errors.h"
#include "toolkit/progress.h"

namespace kit::toolkit {

namespace {

constexpr std::size_t OutputBufferSize = 65536;
// Links followed before giving up, as the kernel does (ELOOP).
constexpr int MaxLinkHops = 40;
// Room left in a file name of at most 255 bytes for ".", "." and the suffix.
constexpr std::size_t MaxBaseInTemporaryName = 200;

// The folder part of a path: "." for a bare name, "/" for a name in the root.
std::string FolderOf(const std::string& path) {
  std::string::size_type slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string InFolder(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// ENOENT means "file not found" when the folder exists and "path not found" when
// it does not.
bool FolderMissing(const std::string& path) {
  struct stat info {};
  std::string folder = FolderOf(path);
  return stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode);
}

InOutError FromErrno(int error, const std::string& path = {}) {
  return ErrorFromErrno(error, error == ENOENT && !path.empty() && FolderMissing(path));
}

[[noreturn]] void Fail(InOutError error, const std::string& described) {
  error.NameFile(described);
  throw error;
}

InOutError WithNote(InOutError error, std::string note) {
  error.SetNote(std::move(note));
  return error;
}

std::string Describe(const FileSpec& file, const char* stream) {
  if (file.standardStream) return file.role + " (" + stream + ")";
  if (file.name.empty()) return file.role;
  return DescribedFile(file.role, file.name);
}

// The target of the link at `path`, as a path usable from here.
int ReadLinkTarget(std::string& path, const struct stat& info) {
  std::string link(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 4096) + 1, '\0');
  ssize_t length = readlink(path.c_str(), link.data(), link.size());
  if (length < 0) return errno;
  link.resize(static_cast<std::size_t>(length));
  path = link.starts_with('/') || FolderOf(path) == "." ? link : InFolder(FolderOf(path), link);
  return 0;
}

// Follows symbolic links from `path` to the name that is not a link: 0 when
// that name exists (`info` then describes it), ENOENT when it does not (yet),
// any other errno when the chain cannot be followed.
int FollowLinkChain(std::string& path, struct stat& info) {
  for (int hops = 0;; ++hops) {
    if (lstat(path.c_str(), &info) != 0) return errno;
    if (!S_ISLNK(info.st_mode)) return 0;
    if (hops == MaxLinkHops) return ELOOP;
    if (const int error = ReadLinkTarget(path, info); error != 0) return error;
  }
}

// FollowLinkChain() for an output: false when the name does not exist (yet),
// any other failure thrown.
bool FollowLinks(std::string& path, struct stat& info, const std::string& described) {
  const int error = FollowLinkChain(path, info);
  if (error == ENOENT) return false;
  if (error != 0) Fail(FromErrno(error, path), described);
  return true;
}

// The descriptor that `path` itself names: a number in this process's
// descriptor folder (/proc/PID/fd, which /dev/fd and /proc/self/fd lead to),
// open now.
std::optional<int> DescriptorOfPath(const std::string& path) {
  const std::string folder = FolderOf(path);
  if (folder != "fd" && !folder.ends_with("/fd")) return std::nullopt;
  const std::string number = path.substr(path.find_last_of('/') + 1);
  int fd = -1;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), fd);
  if (number.empty() || error != std::errc() || end != number.data() + number.size()) return std::nullopt;
  char real[PATH_MAX];
  if (realpath(folder.c_str(), real) == nullptr) return std::nullopt;
  const std::string resolved(real);
  const std::string process = "/proc/" + std::to_string(getpid());
  const bool ours = resolved == process + "/fd" || (resolved.starts_with(process + "/task/") && resolved.ends_with("/fd"));
  if (!ours || fcntl(fd, F_GETFD) < 0) return std::nullopt;
  return fd;
}

// New files of WhenComplete not yet renamed, for the handler of a signal that
// ends the process to remove. Fixed storage, so that the handler reads
// nothing that may be freed under it; a file that finds no slot is only not
// removed on a signal.
constexpr int TemporarySlotCount = 16;
enum SlotState : int { SlotFree, SlotFilling, SlotLive };
struct TemporarySlot {
  std::atomic<int> state{SlotFree};
  char path[PATH_MAX];
};
TemporarySlot temporarySlots[TemporarySlotCount];

extern "C" void RemoveTemporariesAndEnd(int signal) {
  for (TemporarySlot& slot : temporarySlots)
    if (slot.state.load() == SlotLive) unlink(slot.path);
  // The handler was reset on entry (SA_RESETHAND): the signal, delivered
  // again once this returns, ends the process as it would have.
  raise(signal);
}

// Handles SIGINT, SIGTERM and SIGHUP where nothing else does: one that the
// program handles itself, or that was ignored when it started (nohup), is
// left as it is.
void RemoveTemporariesOnSignals() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
      struct sigaction current {};
      if (sigaction(signal, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) != 0 ||
          current.sa_handler != SIG_DFL)
        continue;
      struct sigaction removing {};
      removing.sa_handler = RemoveTemporariesAndEnd;
      sigemptyset(&removing.sa_mask);
      removing.sa_flags = SA_RESETHAND;
      sigaction(signal, &removing, nullptr);
    }
  });
}

int RegisterTemporary(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  RemoveTemporariesOnSignals();
  for (int index = 0; index < TemporarySlotCount; ++index) {
    TemporarySlot& slot = temporarySlots[index];
    int free = SlotFree;
    if (!slot.state.compare_exchange_strong(free, SlotFilling)) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.state.store(SlotLive);
    return index;
  }
  return -1;
}

// Called once the file is renamed or removed: a signal between the two finds
// no file under the old name, which is harmless.
void ReleaseTemporary(int index) noexcept {
  if (index >= 0) temporarySlots[index].state.store(SlotFree);
}

std::string RandomSuffix() {
  static std::minstd_rand generator(static_cast<unsigned>(
      std::chrono::steady_clock::now().time_since_epoch().count() ^ (static_cast<long long>(getpid()) << 16)));
  static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string suffix(6, ' ');
  for (char& c : suffix) c = Letters[generator() % (sizeof Letters - 1)];
  return suffix;
}

// Makes the rename that replaced a file last: a failure here changes nothing
// the user could act on, the new name is in place.
void SyncFolder(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  ::close(fd);
}

}  // namespace

std::string SizeText(std::size_t bytes) {
  constexpr std::size_t KiB = 1024, MiB = KiB * KiB;
  if (bytes >= MiB && bytes % MiB == 0) return std::to_string(bytes / MiB) + " MiB";
  if (bytes >= KiB && bytes % KiB == 0) return std::to_string(bytes / KiB) + " KiB";
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

TextInput::TextInput(const FileSpec& file) : described_(Describe(file, "standard input")), role_(file.role) {
  if (file.standardStream) {
    fd_ = STDIN_FILENO;
  } else if (!file.name.empty()) {
    fd_ = open(file.name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) Fail(FromErrno(errno, file.name), described_);
    ownsFd_ = true;
  }
  if (fd_ >= 0) {
    if (fstat(fd_, &identity_) != 0) Fail(FromErrno(errno), described_);
    hasIdentity_ = true;
    // A folder opens on Linux but cannot be read as a file.
    if (S_ISDIR(identity_.st_mode)) {
      Close();
      Fail(WithNote(InOutError(io_code::AccessDenied), "it is a folder"), described_);
    }
  }
}

TextInput::~TextInput() {
  if (ownsFd_ && fd_ >= 0) ::close(fd_);
}

std::string TextInput::ReadAll(std::size_t limit) {
  if (fd_ < 0) Fail(WithNote(InOutError(io_code::InvalidHandle), "no file name was given"), described_);
  std::string content;
  char chunk[65536];
  for (;;) {
    if (content.size() > limit) {
      KitError error("the file is too large");
      error.NameFile(described_);
      error.SetNote("it holds more than " + SizeText(limit) + ", the most a " + role_ + " is read to");
      throw error;
    }
    // One byte more than the limit allows tells a file of exactly `limit` bytes from a longer one.
    const std::size_t wanted = std::min(sizeof chunk, limit + 1 - content.size());
    ssize_t got = read(fd_, chunk, wanted);
    if (got < 0) {
      if (errno == EINTR) continue;
      Fail(FromErrno(errno), described_);
    }
    if (got == 0) break;
    content.append(chunk, static_cast<std::size_t>(got));
    Advance(static_cast<std::size_t>(got));
  }
  return content;
}

std::size_t TextInput::Read(char* buffer, std::size_t size) {
  if (fd_ < 0) Fail(WithNote(InOutError(io_code::InvalidHandle), "no file name was given"), described_);
  for (;;) {
    ssize_t got = read(fd_, buffer, size);
    if (got >= 0) {
      Advance(static_cast<std::size_t>(got));
      return static_cast<std::size_t>(got);
    }
    if (errno != EINTR) Fail(FromErrno(errno), described_);
  }
}

void TextInput::ReportProgress(Progress* progress, std::string phase) {
  progress_ = nullptr;
  if (progress == nullptr || fd_ < 0 || !hasIdentity_ || !S_ISREG(identity_.st_mode)) return;
  const off_t at = lseek(fd_, 0, SEEK_CUR);
  if (at < 0 || identity_.st_size <= at) return;
  progress_ = progress;
  phase_ = std::move(phase);
  toRead_ = static_cast<double>(identity_.st_size - at);
  read_ = 0;
  progress_->Report(phase_, 0);
}

void TextInput::Advance(std::size_t bytes) {
  if (progress_ == nullptr) return;
  read_ += static_cast<double>(bytes);
  progress_->Report(phase_, std::min(read_ / toRead_, 1.0));
}

void TextInput::Close() {
  if (ownsFd_ && fd_ >= 0) {
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) Fail(FromErrno(errno), described_);
  }
  fd_ = -1;
}

std::string DescribedFile(std::string_view role, std::string_view name) {
  std::string text(role);
  return text.append(" \"").append(name).append("\"");
}

bool SameFile(const std::string& a, const std::string& b) { return FileIdentity(a).SameAs(FileIdentity(b)); }

FileIdentity::FileIdentity(std::string name) : name_(std::move(name)) {
  struct stat info {};
  exists_ = stat(name_.c_str(), &info) == 0;
  if (exists_) {
    device_ = info.st_dev;
    inode_ = info.st_ino;
  }
}

std::optional<int> DescriptorNamed(const std::string& name) {
  std::string path = name;
  for (int hops = 0; hops <= MaxLinkHops; ++hops) {
    if (auto fd = DescriptorOfPath(path)) return fd;
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode) || ReadLinkTarget(path, info) != 0) break;
  }
  return std::nullopt;
}

const std::filesystem::path& FileIdentity::Resolved() const {
  if (!resolved_) {
    // A link that leads nowhere yet names the file an output through it
    // would create.
    std::string target = name_;
    struct stat info {};
    FollowLinkChain(target, info);
    std::error_code failed;
    std::filesystem::path path = std::filesystem::weakly_canonical(std::filesystem::absolute(target), failed);
    resolved_ = failed ? std::filesystem::path() : std::move(path);
  }
  return *resolved_;
}

bool FileIdentity::SameAs(const FileIdentity& other) const {
  if (exists_ && other.exists_) return device_ == other.device_ && inode_ == other.inode_;
  if (Resolved().empty()) return false;
  return !other.Resolved().empty() && Resolved() == other.Resolved();
}

bool TextInput::IsSameFile(const std::string& path) const { return IsSameFile(FileIdentity(path)); }

bool TextInput::IsSameFile(const FileIdentity& file) const {
  return hasIdentity_ && file.exists_ && file.device_ == identity_.st_dev && file.inode_ == identity_.st_ino;
}

TextOutput::TextOutput(const FileSpec& file, const TextInput* heldOpen, Replacement replacement)
    : TextOutput(file, heldOpen, replacement, OutputOptions{}) {}

TextOutput::TextOutput(const FileSpec& file, const TextInput* heldOpen, OutputOptions options)
    : TextOutput(file, heldOpen, Replacement::AsWritten, options) {}

TextOutput::TextOutput(const FileSpec& file, const TextInput* heldOpen, Replacement replacement,
                       OutputOptions options)
    : described_(Describe(file, "standard output")), name_(file.name) {
  if (file.standardStream) {
    fd_ = STDOUT_FILENO;
  } else {
    if (file.name.empty())
      Fail(WithNote(InOutError(io_code::NotOpenForOutput), "no file name was given"), described_);
    if (heldOpen != nullptr && heldOpen->IsSameFile(file.name))
      Fail(WithNote(InOutError(io_code::SharingViolation), "it is the " + heldOpen->Role()), described_);
    Open(file, replacement, options);
  }
  buffer_.reserve(OutputBufferSize);
}

void TextOutput::Open(const FileSpec& file, Replacement replacement, OutputOptions options) {
  // Written in place, as the shell opened it: reopening the name would
  // truncate a file the shell appends to, or replace it by a rename.
  if (const std::optional<int> descriptor = DescriptorNamed(file.name)) {
    const int flags = fcntl(*descriptor, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY)
      Fail(WithNote(InOutError(io_code::NotOpenForOutput),
                    "descriptor " + std::to_string(*descriptor) + " is not open for writing"),
           described_);
    fd_ = *descriptor;
    return;
  }
  if (replacement == Replacement::WhenComplete) {
    std::string target = file.name;
    struct stat info {};
    if (!FollowLinks(target, info, described_)) return OpenBesideTarget(target, nullptr);
    if (S_ISREG(info.st_mode)) {
      if (access(target.c_str(), W_OK) != 0) Fail(FromErrno(errno, target), described_);
      return OpenBesideTarget(target, &info);
    }
    // A device, a pipe or a folder: opened as it is, never created.
    fd_ = open(file.name.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  } else {
    // Emptied only after the lock is ours: truncating first would destroy what
    // the writer holding the lock has written.
    fd_ = open(file.name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (options.exclusive ? 0 : O_TRUNC), 0666);
  }
  if (fd_ < 0) Fail(FromErrno(errno, file.name), described_);
  ownsFd_ = true;
  struct stat info {};
  if (fstat(fd_, &info) != 0) {
    int error = errno;
    Abandon();
    Fail(FromErrno(error), described_);
  }
  const bool regular = S_ISREG(info.st_mode);
  if (options.exclusive && regular) {
    while (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      int error = errno;
      Abandon();
      if (error == EWOULDBLOCK)
        Fail(WithNote(InOutError(io_code::SharingViolation), "another program is writing it"), described_);
      Fail(FromErrno(error), described_);
    }
    if (ftruncate(fd_, 0) != 0) {
      int error = errno;
      Abandon();
      Fail(FromErrno(error), described_);
    }
  }
  durable_ = options.durable && regular;
}

void TextOutput::OpenBesideTarget(const std::string& target, const struct stat* replaced) {
  const std::string folder = FolderOf(target);
  std::string base = target.substr(target.find_last_of('/') + 1);
  if (base.size() > MaxBaseInTemporaryName) base.resize(MaxBaseInTemporaryName);
  // A new file gets the mode a plain create gives (the umask applies); a
  // replaced one gets its old bits below, and is private until then.
  const mode_t mode = replaced != nullptr ? 0600 : 0666;
  std::string name;
  for (;;) {
    name = InFolder(folder, "." + base + "." + RandomSuffix());
    fd_ = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd_ >= 0) break;
    int error = errno;
    if (error == EEXIST) continue;
    if (error == EACCES || error == EPERM)
      Fail(WithNote(FromErrno(error), "its folder does not allow a new file in it"), described_);
    Fail(FromErrno(error, target), described_);
  }
  ownsFd_ = true;
  temporary_ = name;
  target_ = target;
  temporarySlot_ = RegisterTemporary(name);
  if (replaced != nullptr) {
    // Giving the file back its owner is allowed to root only; for others the
    // new file is theirs, as one they had created. It comes before the mode:
    // a change of owner clears set-id bits.
    if (replaced->st_uid != geteuid() || replaced->st_gid != getegid()) {
      if (fchown(fd_, replaced->st_uid, replaced->st_gid) != 0) {
      }
    }
    if (fchmod(fd_, replaced->st_mode & 07777) != 0) {
      int error = errno;
      Abandon();
      Fail(FromErrno(error), described_);
    }
  }
}

TextOutput::~TextOutput() {
  if (fd_ >= 0 && temporary_.empty() && !closeFailed_) {
    try {
      WriteBuffer();
    } catch (const InOutError&) {
      // The failure that unwinds past here is the one the user is told about.
    }
  }
  Abandon();
}

void TextOutput::Abandon() noexcept {
  if (fd_ >= 0 && ownsFd_) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) unlink(temporary_.c_str());
  ReleaseTemporary(std::exchange(temporarySlot_, -1));
  temporary_.clear();
}

void TextOutput::Write(std::string_view bytes) {
  if (fd_ < 0) Fail(InOutError(io_code::NotOpenForOutput), described_);
  buffer_.append(bytes);
  if (buffer_.size() >= OutputBufferSize) WriteBuffer();
}

void TextOutput::Flush() {
  if (fd_ < 0) Fail(InOutError(io_code::NotOpenForOutput), described_);
  WriteBuffer();
  if (durable_ && fsync(fd_) != 0) Fail(FromErrno(errno), described_);
}

void TextOutput::WriteBuffer() {
  std::size_t done = 0;
  while (done < buffer_.size()) {
    ssize_t put = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      int error = errno;
      buffer_.erase(0, done);
      Fail(FromErrno(error), described_);
    }
    done += static_cast<std::size_t>(put);
  }
  buffer_.clear();
}

void TextOutput::Close() { CloseWith(nullptr); }

void TextOutput::CloseInto(OutputGroup& group) { CloseWith(&group); }

void TextOutput::CloseWith(OutputGroup* group) {
  if (fd_ < 0) return;
  if (closeFailed_) {
    const int fd = std::exchange(fd_, -1);
    // Linux releases the descriptor even when close reports an error.
    if (ownsFd_ && ::close(fd) != 0) Fail(FromErrno(errno), described_);
    return;
  }
  try {
    WriteBuffer();
    Finish(group);
  } catch (const KitError&) {
    if (!temporary_.empty() || fd_ < 0) {
      Abandon();
    } else {
      closeFailed_ = true;
      buffer_.clear();
    }
    throw;
  }
}

void TextOutput::Finish(OutputGroup* group) {
  // The new file's bytes reach the disk before its name replaces the old
  // file, so a crash leaves the old report or the new, never an empty one.
  if ((durable_ || !temporary_.empty()) && fsync(fd_) != 0) Fail(FromErrno(errno), described_);
  const int fd = std::exchange(fd_, -1);
  if (ownsFd_ && ::close(fd) != 0) Fail(FromErrno(errno), described_);
  if (temporary_.empty()) return;
  if (group != nullptr) {
    group->renames_.push_back({std::exchange(temporary_, {}), target_, described_, std::exchange(temporarySlot_, -1)});
    return;
  }
  if (rename(temporary_.c_str(), target_.c_str()) != 0) Fail(FromErrno(errno, target_), described_);
  temporary_.clear();
  ReleaseTemporary(std::exchange(temporarySlot_, -1));
  SyncFolder(FolderOf(target_));
}

OutputGroup::~OutputGroup() { Discard(0); }

void OutputGroup::Discard(std::size_t from) noexcept {
  for (std::size_t index = from; index < renames_.size(); ++index) {
    unlink(renames_[index].temporary.c_str());
    ReleaseTemporary(renames_[index].slot);
  }
  renames_.resize(std::min(from, renames_.size()));
}

void OutputGroup::Commit() {
  std::vector<std::string> folders;
  auto syncFolders = [&] {
    for (const std::string& folder : folders) SyncFolder(folder);
  };
  for (std::size_t index = 0; index < renames_.size(); ++index) {
    const Rename& file = renames_[index];
    if (rename(file.temporary.c_str(), file.target.c_str()) != 0) {
      InOutError error = FromErrno(errno, file.target);
      const std::string described = file.described;
      Discard(index);
      syncFolders();
      renames_.clear();
      Fail(std::move(error), described);
    }
    ReleaseTemporary(file.slot);
    std::string folder = FolderOf(file.target);
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(std::move(folder));
  }
  renames_.clear();
  syncFolders();
}

}  // namespace kit::toolkit
