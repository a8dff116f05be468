#pragma once

#include <stdexcept>

namespace kit::eigen {

// The two numerical failures of the eigen solver: an eigenvalue too inaccurate
// for its eigenvector to be found, and a QL iteration that does not converge
// within its step budget. what() is the text shown to the user:
//   "calculation accuracy error occurred."
//   "QL3 is called too many times"
// The solver writes nothing anywhere; the caller decides how to report it.
class EigenSolverFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace kit::eigen
