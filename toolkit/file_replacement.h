#pragma once

#include <string>
#include <string_view>

// A named file written whole or not at all. The bytes go to a fresh file in
// the same folder, which takes the name only in Commit(): a failure on the
// way, or the object destroyed without Commit(), leaves the named file as it
// was and removes the fresh one. A name that exists and is not a regular file
// (a device, a pipe) is written in place, as there is nothing to replace; a
// symbolic link has its target replaced.
//
// Failures throw InOutError with the code of their errno, as TextOutput's do:
// a missing folder is code 3, a folder or file that may not be written code 5,
// a full disk code 101, an empty name code 105.
class FileReplacement {
 public:
  // Checks that `name` can be written and opens the fresh file; the named
  // file is not touched yet. The fresh file gets the mode of the file it
  // replaces, or that of a new file.
  explicit FileReplacement(const std::string& name);
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // The file the bytes go to until Commit(), for a writer that opens a file
  // by its name rather than taking bytes from Write().
  const std::string& WorkingName() const { return workingName_; }

  void Write(std::string_view bytes);
  // Closes the fresh file and gives it the name. Once done, the destructor
  // leaves everything as it is.
  void Commit();

 private:
  std::string target_;       // the name, or the target of the link it names
  std::string workingName_;  // the fresh file; `target_` when written in place
  int fd_ = -1;
  bool inPlace_ = false;
  bool committed_ = false;
};
