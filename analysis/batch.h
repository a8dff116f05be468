#pragma once

// The command line of `orvik` that needs no display: --batch, --help, --version.
// Returns the process's exit status: 0 done, 1 the run failed, 2 a usage error.
int CommandMain(int argc, char** argv);

// True when argv asks for something CommandMain handles.
bool IsCommandLineRequest(int argc, char** argv);
