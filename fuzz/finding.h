#pragma once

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
