#include "text_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "errors.h"

namespace {

constexpr std::size_t OutputBufferSize = 65536;

// ENOENT means "file not found" when the folder exists and "path not found" when
// it does not.
bool FolderMissing(const std::string& path) {
  std::string::size_type slash = path.find_last_of('/');
  if (slash == std::string::npos) return false;
  std::string folder = slash == 0 ? "/" : path.substr(0, slash);
  struct stat info {};
  return stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode);
}

[[noreturn]] void ThrowFromErrno(int error, const std::string& path = {}) {
  throw ErrorFromErrno(error, error == ENOENT && FolderMissing(path));
}

[[noreturn]] void CloseAndThrow(int fd, const InOutError& error) {
  ::close(fd);
  throw error;
}

[[noreturn]] void CloseAndThrow(int fd, int error) { CloseAndThrow(fd, ErrorFromErrno(error)); }

}  // namespace

TextInput::TextInput(const FileSpec& file) {
  if (file.standardStream) {
    fd_ = STDIN_FILENO;
  } else if (!file.name.empty()) {
    fd_ = open(file.name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) ThrowFromErrno(errno, file.name);
    ownsFd_ = true;
  }
  if (fd_ >= 0) {
    if (fstat(fd_, &identity_) != 0) ThrowFromErrno(errno);
    hasIdentity_ = true;
    // A folder opens on Linux but cannot be read as a file.
    if (S_ISDIR(identity_.st_mode)) {
      Close();
      throw InOutError(io_code::AccessDenied);
    }
  }
}

TextInput::~TextInput() {
  if (ownsFd_ && fd_ >= 0) ::close(fd_);
}

std::string TextInput::ReadAll() {
  if (fd_ < 0) throw InOutError(io_code::InvalidHandle);
  std::string content;
  char chunk[65536];
  for (;;) {
    ssize_t got = read(fd_, chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      ThrowFromErrno(errno);
    }
    if (got == 0) break;
    content.append(chunk, static_cast<std::size_t>(got));
  }
  return content;
}

void TextInput::Close() {
  if (ownsFd_ && fd_ >= 0) {
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) ThrowFromErrno(errno);
  }
  fd_ = -1;
}

bool TextInput::IsSameFile(const std::string& path) const {
  struct stat other {};
  return hasIdentity_ && stat(path.c_str(), &other) == 0 && other.st_dev == identity_.st_dev &&
         other.st_ino == identity_.st_ino;
}

TextOutput::TextOutput(const FileSpec& file, const TextInput* heldOpen, OutputOptions options) {
  if (file.standardStream) {
    fd_ = STDOUT_FILENO;
  } else {
    if (file.name.empty()) throw InOutError(io_code::NotOpenForOutput);
    if (heldOpen != nullptr && heldOpen->IsSameFile(file.name))
      throw InOutError(io_code::SharingViolation);
    // Emptied only after the lock is ours: truncating first would destroy what
    // the writer holding the lock has written.
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (options.exclusive ? 0 : O_TRUNC);
    int fd = open(file.name.c_str(), flags, 0666);
    if (fd < 0) ThrowFromErrno(errno, file.name);
    struct stat info {};
    if (fstat(fd, &info) != 0) CloseAndThrow(fd, errno);
    bool regular = S_ISREG(info.st_mode);
    if (options.exclusive && regular) {
      while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) CloseAndThrow(fd, InOutError(io_code::SharingViolation));
        CloseAndThrow(fd, errno);
      }
      if (ftruncate(fd, 0) != 0) CloseAndThrow(fd, errno);
    }
    fd_ = fd;
    ownsFd_ = true;
    durable_ = options.durable && regular;
  }
  buffer_.reserve(OutputBufferSize);
}

TextOutput::~TextOutput() {
  if (fd_ < 0) return;
  try {
    Flush();
  } catch (const InOutError&) {
    // The failure that unwinds past here is the one the user is told about.
  }
  if (ownsFd_) ::close(fd_);
}

void TextOutput::Write(std::string_view bytes) {
  if (fd_ < 0) throw InOutError(io_code::NotOpenForOutput);
  buffer_.append(bytes);
  if (buffer_.size() >= OutputBufferSize) WriteBuffer();
}

void TextOutput::WriteBuffer() {
  std::size_t done = 0;
  while (done < buffer_.size()) {
    ssize_t put = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      int error = errno;
      buffer_.erase(0, done);
      ThrowFromErrno(error);
    }
    done += static_cast<std::size_t>(put);
  }
  buffer_.clear();
}

void TextOutput::Flush() {
  if (fd_ < 0) throw InOutError(io_code::NotOpenForOutput);
  WriteBuffer();
  if (durable_ && fsync(fd_) != 0) ThrowFromErrno(errno);
}

void TextOutput::Close() {
  if (fd_ < 0) return;
  if (!closeFailed_) {
    try {
      Flush();
    } catch (const InOutError&) {
      closeFailed_ = true;
      buffer_.clear();
      throw;
    }
  }
  int fd = fd_;
  bool owns = ownsFd_;
  fd_ = -1;
  // Linux releases the descriptor even when close reports an error.
  if (owns && ::close(fd) != 0) ThrowFromErrno(errno);
}
