#pragma once

#include <functional>

#include "errors.h"

namespace test_files {

// The file-operation code that `action` fails with, or 0 when it succeeds.
inline int CodeOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const InOutError& error) {
    return error.Code();
  }
  return 0;
}

}  // namespace test_files
