#pragma once

#include "command_line.h"

// Runs a job of the command line that opens no window (--batch, --help,
// --version) and returns the process's exit status: 0 done, 1 the run failed
// (the message is on standard error), 2 a usage error.
int RunCommandJob(const CommandLine& command);
