/*
 * Runs a program procedure on its own thread while the test's thread plays the keyboard through
 * backend_ and reads the screen it last showed. Control passes back and forth: run and key hand
 * work to the program, then idle waits until it wants another key or has finished. The globals,
 * the screen, the installed backend and the current directory belong to the whole process, so two
 * scenarios must not be alive at once.
 */
#include "testing/scenario.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "data/globals.h"
#include "data/open_files.h"
#include "platform/ui/cp437.h"
#include "platform/ui/program_end.h"
#include "platform/ui/screen.h"

namespace testing_support {

Scenario::Scenario() {
  previous_dir_ = std::filesystem::current_path();
  std::string templ = (std::filesystem::temp_directory_path() / "hobbydex-XXXXXX").string();
  // mkdtemp overwrites the six X's in templ itself, so dir_ can only be taken afterwards.
  if (mkdtemp(templ.data()) == nullptr) ADD_FAILURE() << "cannot make a temporary directory";
  dir_ = templ;
  std::filesystem::current_path(dir_);
  reset_globals();
  platform::screen().reset();
  platform::after_next_key(nullptr);  // a box an earlier case left shown belongs to its screen
  platform::set_backend(&backend_);
  // A scenario that runs the whole program looks at the files of its collection: no backup
  // directory of the start's daily backup among them.
  setenv("HOBBYDEX_BACKUPS", "0", 1);
}

Scenario::~Scenario() {
  // The thread must be joined first, since it still uses the globals, the backend and the
  // directory that the next lines take away.
  stop();
  reset_globals();
  platform::set_backend(nullptr);
  std::filesystem::current_path(previous_dir_);
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

void Scenario::open_files() {
  G_OPENFILES();
  platform::screen().reset();
}

void Scenario::run(std::function<void()> procedure) {
  stop();
  backend_.reset();
  exit_code_ = 0;
  program_ = std::thread([this, procedure = std::move(procedure)] {
    int code = 0;
    try {
      procedure();
    } catch (const platform::ProgramEnd& end) {
      code = end.exit_code;
    }
    // Stored before set_finished, so a test that has waited for the finish reads the final code.
    exit_code_ = code;
    platform::refresh();  // the screen as the procedure left it
    backend_.set_finished();
  });
  idle();
}

bool Scenario::idle() {
  const bool ok = backend_.wait_idle();
  if (!ok) ADD_FAILURE() << "the program did not come back for a key in time";
  return ok;
}

void Scenario::key(int key, int delay) {
  backend_.push_key(key, delay);
  idle();
}

void Scenario::keys(std::initializer_list<int> list) {
  for (int k : list) key(k);
}

void Scenario::type(std::string_view text) {
  // The cast keeps codes above 127 from becoming negative keys where char is signed.
  for (char c : text) key(static_cast<uint8_t>(c));
}

void Scenario::stop() {
  if (program_.joinable()) {
    backend_.close();
    program_.join();
  }
}

std::string Scenario::text(int row, int col, int length) const {
  const platform::Grid g = backend_.shown();
  std::string cp;
  for (int c = col; c < col + length && c <= platform::kScreenCols; ++c)
    cp += static_cast<char>(g[row - 1][c - 1].ch);
  return platform::cp437_to_utf8(cp);
}

std::string Scenario::row(int r) const {
  return text(r, 1, platform::kScreenCols);
}

platform::Cell Scenario::cell(int row, int col) const {
  return backend_.shown()[row - 1][col - 1];
}

uint8_t Scenario::attr(int row, int col) const {
  return cell(row, col).attr;
}

bool Scenario::attr_is(int row, int col, int length, uint8_t a) const {
  const platform::Grid g = backend_.shown();
  for (int c = col; c < col + length; ++c)
    if (g[row - 1][c - 1].attr != a) return false;
  return true;
}

std::string Scenario::dump() const {
  std::string out;
  for (int r = 1; r <= platform::kScreenRows; ++r) out += row(r) + "\n";
  return out;
}

}  // namespace testing_support
