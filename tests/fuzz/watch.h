// The backend the program sees in a fuzz run: the scenario's, watched and gated.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "keys.h"
#include "layouts.h"
#include "platform/ui/backend.h"
#include "platform/ui/headless.h"
#include "platform/ui/screen.h"

namespace fuzz {

// It forwards everything to the scenario's headless backend, notes the screens shown and any
// stop box, and holds the program back while the test pushes a batch of keys, so that the
// program finds the whole batch queued (what a key waiting means to the locator and to a
// printout's keyboard poll then depends on the seed only, never on thread timing).
class Watch : public platform::Backend {
 public:
  Watch(platform::HeadlessBackend& inner, std::filesystem::path dir)
      : inner_(inner), dir_(std::move(dir)) {}

  void push(const std::vector<Press>& keys) {
    std::lock_guard gate(gate_);
    for (const Press& p : keys) inner_.push_key(p.key, p.delay);
  }

  // Screens seen since the last take_seen(), by name.
  std::set<std::string> take_seen() {
    std::lock_guard lock(mu_);
    return std::exchange(seen_, {});
  }
  // What the lists showed that the files do not hold: a count, rows (see check_counter and
  // check_lists).
  std::vector<std::string> take_screen_problems() {
    std::lock_guard lock(mu_);
    return std::exchange(screen_problems_, {});
  }
  // How often each list was checked against its file (read after the program has ended).
  const std::map<std::string, int>& lists_checked() const { return lists_checked_; }
  // The stop boxes shown, by their message.
  std::vector<std::string> take_stops() {
    std::lock_guard lock(mu_);
    return std::exchange(stops_, {});
  }

  void show(const platform::Grid& grid, const platform::CursorState& cursor) override {
    note(grid);
    inner_.show(grid, cursor);
  }
  int read_key() override {
    const int key = inner_.read_key();
    std::lock_guard gate(gate_);
    last_key_ = key;
    return key;
  }
  int peek_key() override {
    std::lock_guard gate(gate_);
    return inner_.peek_key();
  }
  bool wait_for_key(int hundredths) override {
    std::lock_guard gate(gate_);
    return inner_.wait_for_key(hundredths);
  }
  void beep() override { inner_.beep(); }
  int64_t clock() override { return inner_.clock(); }
  platform::Date today() override { return inner_.today(); }

 private:
  using At = std::function<bool(const Shown&)>;

  void note(const platform::Grid& grid);
  // Whenever NAMEVIEW's counter is in sight, NAMEVIEW is the screen waiting for a key (every
  // screen it opens covers the counter), and the counter must show the cards the file holds
  // then. The file is counted through a connection of its own, so that the program's position
  // and buffer stay as they are.
  void check_counter(const platform::Grid& grid, const std::string& screen);
  // A form that has just opened from a list's bar, to change or delete the record there, shows
  // that record: the fields the bar's row showed, and (a card form) the stored card with the
  // record number it shows, note included. The list's last screen was the one before this one.
  void check_opened_form(const platform::Grid& grid, const std::string& screen, const At& at,
                         const ListScreen* list, const std::string& bar_row);
  // Enter on a lookup table's bar while it picks a value for a card form: back in the form (no
  // table left in sight), the field shows the value picked.
  void check_pick(const platform::Grid& grid, const std::string& screen, const At& at,
                  const ListScreen* list, const std::string& bar_row);
  // A form left with Esc or Ctrl-Esc has written nothing: its file holds what it held when the
  // form opened. (A form that writes and closes may open again at once without a screen between,
  // as the add form of a list emptied by a delete does: the request its message line names tells
  // the two apart.)
  void check_sessions(const platform::Grid& grid, const std::string& screen, const At& at);
  // The values of the key's first field that a filtered list's title allows: the value it
  // shows, or the codes of the category it names; nothing when the title is blank.
  std::optional<std::set<std::string>> title_groups(const ListScreen& list,
                                                    const platform::Grid& grid);
  // Every list in sight against its file (read through a connection of its own).
  void check_lists(const platform::Grid& grid, const std::string& screen, const At& at);
  // A collection list that has come out since the last screen was printed from the file as it
  // still is (nothing is written between a printout and the next key): its totals must be the
  // number of cards and the sum of their values.
  void check_printout();
  // The first problem of each kind is enough.
  void report(const std::string& kind, std::string problem);

  std::map<std::string, int> lists_checked_;  // program thread only
  std::set<std::string> reported_;
  const ListScreen* bar_list_ = nullptr;  // the list with its bar on bar_row_ on the last screen
  std::string bar_row_;
  bool picking_ = false;  // that list was picking a value for a card form
  int last_key_ = 0;      // the key read last
  struct Session {
    std::string contents;  // the form's file as it was when the form opened
    std::string request;   // what its message line named
  };
  std::map<std::string, Session> sessions_;  // the forms open now
  uintmax_t printed_size_ = 0;               // of the printer's file, when last looked at
  size_t printed_checked_ = 0;               // where the collection lists not yet checked begin
  platform::HeadlessBackend& inner_;
  std::filesystem::path dir_;
  std::mutex gate_;
  std::mutex mu_;
  std::set<std::string> seen_;
  std::vector<std::string> stops_;
  std::vector<std::string> screen_problems_;
};

}  // namespace fuzz
