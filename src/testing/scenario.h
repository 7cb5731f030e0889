// The scenario harness: runs real program procedures on the headless backend.
//
// Each Scenario makes a fresh temporary directory, changes into it, resets every global and
// installs a headless backend. run() starts a procedure on a thread of its own; the test then
// types keys (each call waits until the program asks for its next key or has finished) and
// reads the screen, the files and the exit code. The destructor ends a procedure that is still
// running, changes back and removes the directory.
#pragma once

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <thread>

#include "platform/ui/headless.h"

namespace testing_support {

class Scenario {
 public:
  Scenario();
  ~Scenario();
  Scenario(const Scenario&) = delete;
  Scenario& operator=(const Scenario&) = delete;

  const std::filesystem::path& dir() const { return dir_; }
  // Opens (creating) the five collection files on the test's thread, as the start-up does.
  void open_files();
  platform::HeadlessBackend& backend() { return backend_; }

  // Starts a procedure on the program thread and waits until it is idle.
  void run(std::function<void()> procedure);
  // Types keys (program key codes) and waits until the program is idle again.
  void keys(std::initializer_list<int> keys);
  void key(int key, int delay_hundredths = 0);
  // Types text, one key per code page 437 character.
  void type(std::string_view text);
  // Waits for idle; false when the program neither finished nor asked for a key in time.
  bool idle();

  bool finished() const { return backend_.finished(); }
  // The exit code the program ended with: 0 for a normal return, the code of ProgramEnd.
  int exit_code() const { return exit_code_; }

  // The screen as the program last showed it: text as UTF-8, attributes as numbers.
  std::string row(int row) const;
  std::string text(int row, int col, int length) const;
  uint8_t attr(int row, int col) const;
  platform::Cell cell(int row, int col) const;
  // True when every cell of the stretch has the attribute.
  bool attr_is(int row, int col, int length, uint8_t attr) const;
  // The whole screen as UTF-8 rows joined with newlines (for failure messages).
  std::string dump() const;

  // Stops a running procedure (its next wait for a key ends the program) and joins it.
  void stop();

 private:
  std::filesystem::path dir_;
  std::filesystem::path previous_dir_;
  platform::HeadlessBackend backend_;
  std::thread program_;
  int exit_code_ = 0;
};

}  // namespace testing_support
