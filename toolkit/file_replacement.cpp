/*
 * Writes a file through a hidden fresh file beside its target, renamed over the target in
 * Commit(). Names that are not regular files are opened and written directly. Errno failures
 * become InOutErrors, with ENOENT split by whether the folder exists.
 */
#include "file_replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "errors.h"

namespace {

std::string FolderOf(const std::string& path) {
  // "x.txt" gives ".", "/x" gives "/", and "r/x.txt" gives "r".
  std::string::size_type slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool IsFolder(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

[[noreturn]] void ThrowFromErrno(int error, const std::string& path) {
  throw ErrorFromErrno(error, error == ENOENT && !IsFolder(FolderOf(path)));
}

mode_t NewFileMode() {
  // The mask cannot be read without setting it; the program has no other
  // thread that creates files.
  mode_t mask = umask(0);
  umask(mask);
  // A mask of 022 gives 0644.
  return 0666 & ~mask;
}

}  // namespace

FileReplacement::FileReplacement(const std::string& name) : target_(name) {
  if (name.empty()) throw InOutError(io_code::NotOpenForOutput);

  mode_t mode = NewFileMode();
  struct stat info {};
  if (stat(name.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) throw InOutError(io_code::AccessDenied);
    if (!S_ISREG(info.st_mode)) {
      inPlace_ = true;
      fd_ = open(name.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd_ < 0) ThrowFromErrno(errno, name);
      workingName_ = name;
      return;
    }
    // This is checked up front because the rename needs write access only to the folder, not to
    // the file itself.
    if (access(name.c_str(), W_OK) != 0) ThrowFromErrno(errno, name);
    mode = info.st_mode & 07777;
    struct stat link {};
    // The link is resolved so that the fresh file goes beside its target, and the rename replaces
    // the target instead of the link.
    if (lstat(name.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      char resolved[PATH_MAX];
      if (realpath(name.c_str(), resolved) == nullptr) ThrowFromErrno(errno, name);
      target_ = resolved;
    }
  } else if (errno != ENOENT) {
    ThrowFromErrno(errno, name);
  }

  std::string folder = FolderOf(target_);
  std::string base = target_.substr(target_.find_last_of('/') + 1);
  // "r/x.txt" gives "r/.x.txt.XXXXXX"; keeping it in the same folder keeps the rename within one
  // file system.
  std::string pattern = (folder == "/" ? "/" : folder + "/") + "." + base + ".XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  fd_ = mkostemp(buffer.data(), O_CLOEXEC);
  if (fd_ < 0) ThrowFromErrno(errno, target_);
  workingName_ = buffer.data();
  // mkostemp creates the file with mode 0600, so it is given the replaced file's mode here.
  if (fchmod(fd_, mode) != 0) {
    int error = errno;
    ::close(fd_);
    fd_ = -1;
    unlink(workingName_.c_str());
    throw ErrorFromErrno(error);
  }
}

FileReplacement::~FileReplacement() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !inPlace_) unlink(workingName_.c_str());
}

void FileReplacement::Write(std::string_view bytes) {
  if (fd_ < 0) throw InOutError(io_code::NotOpenForOutput);
  while (!bytes.empty()) {
    ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      throw ErrorFromErrno(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void FileReplacement::Commit() {
  if (committed_) return;
  if (fd_ >= 0) {
    int fd = fd_;
    // fd_ is cleared before the close so that a failed close is not followed by a second close in
    // the destructor. committed_ then stays false, and the destructor removes the fresh file.
    fd_ = -1;
    if (::close(fd) != 0) throw ErrorFromErrno(errno);
  }
  if (!inPlace_ && rename(workingName_.c_str(), target_.c_str()) != 0) ThrowFromErrno(errno, target_);
  committed_ = true;
}
