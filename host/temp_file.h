// A file written under a hidden temporary name beside its destination and
// renamed into place only when complete, so that a failed or interrupted run
// leaves the destination as it was.
#pragma once

#include <string>

namespace flmhost {

class TempFile {
  public:
    // Creates the temporary file with the usual permissions; throws HostError
    // "cannot write <what> 'path': ..." when the place cannot be written.
    TempFile(const std::string& path, const std::string& what);
    // Removes the temporary file unless it was committed.
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    // The open descriptor; whoever takes it with releaseFd closes it.
    int fd() const { return fd_; }
    int releaseFd();
    // Closes the descriptor if still held and renames the file into place;
    // throws HostError on failure.
    void commit();
    // A HostError in this file's words.
    [[noreturn]] void fail(const std::string& why) const;

  private:
    std::string path_;
    std::string what_;
    std::string tempPath_;
    int fd_ = -1;
    bool committed_ = false;
};

}  // namespace flmhost
