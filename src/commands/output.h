// Where an export goes, as the user named it, written as soundly as that kind of target allows:
//
//   "" or "-", /dev/stdout, /dev/stderr, /dev/fd/N   the descriptor already open, streaming
//   a symlink                  followed: the file it names is written (a dangling one's target
//                              is created), the link stays
//   a new file                 made through a temporary file beside it, renamed when complete
//   an existing regular file   replaced whole through a temporary file in its directory that
//                              first takes its mode (and, as root, its owner and group); only
//                              when the user may write the file itself
//   a file with more links     written in place once the output is complete in a temporary
//                              file, so that every link shows it (not whole-or-nothing: a
//                              failure while it is copied in leaves the file incomplete)
//   a character device, FIFO   written directly, streaming
//   a directory, block device, socket   refused
//
// A temporary file of an output that was killed (NAME.partial-XXXXXX) is removed by a later
// output to the same file once it is a day old.
#pragma once

#include <string>

namespace commands {

class Output {
 public:
  // `path` is the target (absolute or from the current directory; "" is standard output),
  // `shown` its name in messages.
  Output(const std::string& path, const std::string& shown);
  ~Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  bool ok() const { return fd_ >= 0 && error_.empty(); }
  const std::string& error() const { return error_; }
  void write(const std::string& bytes);
  // Finishes the output; false with error() set when it could not be written.
  bool commit();

 private:
  enum class Way { kStream, kReplace, kInPlace };
  void open_target(const std::string& path);
  // A regular file to be written: a new one, or one that is there.
  enum class Regular : bool { New, Existing };
  void open_regular(const std::string& path, Regular file);
  bool flush();
  bool fail(const std::string& reason);
  bool copy_in();
  void remove_stale_temporaries() const;

  Way way_ = Way::kStream;
  std::string shown_, target_, temp_, error_, buffer_;
  int fd_ = -1;         // where the bytes are written now
  int target_fd_ = -1;  // kInPlace: the file written once the output is complete
  bool own_fd_ = false;
};

}  // namespace commands
