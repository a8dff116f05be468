#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

// A broken property of a fuzz target: said on standard error, then the process
// aborts, which libFuzzer records as a crash together with the input.
[[noreturn]] inline void Finding(const std::string& what) {
  std::fprintf(stderr, "\nFINDING: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

// Bytes as a C string literal would show them, for a finding's message.
inline std::string Shown(std::string_view bytes) {
  std::string text = "\"";
  for (unsigned char byte : bytes) {
    if (byte == '"' || byte == '\\') {
      text += '\\';
      text += static_cast<char>(byte);
    } else if (byte >= 32 && byte < 127) {
      text += static_cast<char>(byte);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      text += escape;
    }
  }
  return text + "\"";
}

// Everything a file in memory holds, read through `fd` without moving its
// offset; `what` names the file in a finding.
inline std::string ContentOf(int fd, const std::string& what) {
  struct stat info {};
  if (fstat(fd, &info) != 0) Finding("cannot stat " + what);
  std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (got <= 0) Finding("cannot read " + what);
    done += static_cast<std::size_t>(got);
  }
  return bytes;
}
