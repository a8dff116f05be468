#include "analysis/workspace.h"

namespace kit::analysis {

AnalysisWorkspace& TheWorkspace() {
  // Zero-initialised at program start and never cleared: one run per process.
  static AnalysisWorkspace workspace;
  return workspace;
}

}  // namespace kit::analysis
