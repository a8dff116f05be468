#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "batch.h"

namespace {

// The window lives in a module beside the program, loaded only when a window is
// wanted, so that the command line starts without the window system's libraries.
int StartWindow(int argc, char** argv) {
  char self[4096];
  ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string folder = length > 0 ? std::string(self, static_cast<std::size_t>(length)) : std::string(argv[0]);
  folder.erase(folder.find_last_of('/') + 1);
  std::string modulePath = folder + "orvik-window.so";

  void* module = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    std::fprintf(stderr, "orvik: cannot load the window module: %s\n", dlerror());
    return 1;
  }
  using EntryPoint = int (*)(int, char**);
  auto entry = reinterpret_cast<EntryPoint>(dlsym(module, "OrvikWindowMain"));
  if (entry == nullptr) {
    std::fprintf(stderr, "orvik: the window module has no entry point: %s\n", dlerror());
    return 1;
  }
  return entry(argc, argv);
}

}  // namespace

int main(int argc, char** argv) {
  if (IsCommandLineRequest(argc, argv)) return CommandMain(argc, argv);
  return StartWindow(argc, argv);
}
