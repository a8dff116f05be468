#pragma once

namespace kit::analysis {

// Floating-point faults are detected from the status flags rather than trapped:
// a computing step clears them before it starts and checks them when it ends.
// Invalid operation, division by zero and overflow count; inexact and underflow
// results do not.
void ClearFloatingPointFaults();

// Throws ArithmeticError when a fault was raised since the last clear.
void CheckFloatingPointFaults();

}  // namespace kit::analysis
