// The acceptance engine: field-by-field editing of a window's fields.
//
// A window procedure builds an Acceptance over its Window, adds its fields in field order
// (numbered 1, 2, 3 ...) and calls accept() in its loop. accept() edits fields from the one
// selected next until control must return to the procedure, and reports the number of that
// field; last_key() tells the key that ended it. Control returns when
//   - a field is completed by a forward move (Enter, Down, or the completion pass);
//   - the cursor arrives at a marker field (an invisible field of no width);
//   - an alerted key is pressed (up to 16, see alert()), or a key the field hands back.
// A backward move (Up, Esc) does not return: the cursor goes to the latest field before this
// one that was visited (markers and fields never visited are skipped), or to field 1 when
// there is none, where the marker returns control with that key.
//
// After control returns from field n, the next accept() resumes at n + 1 when n was completed
// forward or was a marker, and at n itself when an alerted key ended it; select() overrides
// this. Accepting past the last field stays on the last field.
//
// The completion pass (start_completion) completes every field from the selected one on as if
// Enter were pressed on it, without a key: last_key() is 0 from its start until the user's
// next key. Control still returns after each field. The pass ends after the last field, when
// a field refuses to complete (a required field left empty: editing goes on in that field),
// and whenever the procedure selects a field.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/window.h"

namespace platform {

class Acceptance;

enum class Outcome {
  kForward,   // completed by a forward move
  kBackward,  // left backward: to the previous visited field
  kBackOne,   // left backward to the field just before this one, even a marker
  kReturn,    // control returns at once with the last key; the field stays current
  kStay,      // the completion pass cannot complete this field; editing goes on in it
};

class Field {
 public:
  Field(int row, int col) : row_(row), col_(col) {}
  virtual ~Field() = default;
  int row() const { return row_; }  // window position
  int col() const { return col_; }

  virtual bool is_marker() const { return false; }
  // Draws the field from its variable.
  virtual void display(Acceptance&) {}
  // Copies what the screen shows into the variable.
  virtual void update() {}
  // Edits the field with the user's keys until it completes or is left.
  virtual Outcome edit(Acceptance& engine) = 0;
  // Completes the field without a key, as Enter would (the completion pass).
  virtual Outcome complete(Acceptance&) { return Outcome::kForward; }

 private:
  int row_, col_;
};

// An invisible field of no width: reaching it returns control to the procedure.
class MarkerField : public Field {
 public:
  using Field::Field;
  bool is_marker() const override { return true; }
  Outcome edit(Acceptance&) override { return Outcome::kForward; }
};

class Acceptance {
 public:
  explicit Acceptance(Window& window) : window_(window) {}

  // Adds a field; returns its number.
  int add(std::unique_ptr<Field> field);
  template <typename F, typename... Args>
  F& emplace(Args&&... args) {
    auto f = std::make_unique<F>(std::forward<Args>(args)...);
    F& ref = *f;
    add(std::move(f));
    return ref;
  }
  Field& field(int number) { return *fields_.at(number - 1); }
  int count() const { return static_cast<int>(fields_.size()); }
  Window& window() { return window_; }

  int accept();
  int last_key() const { return last_key_; }
  int current() const { return current_; }  // the field control returned from
  int next() const;                         // the field accept() will visit next

  void select(int number);
  void start_completion();
  bool in_completion() const { return completing_; }

  void clear_alerts() { alerts_.clear(); }
  void alert(int key);
  bool alerted(int key) const;

  void display(int number);
  void display_all();
  void update(int number);
  void update_all();

  // For field editors: the next key from the user (showing the screen first); it becomes the
  // last key.
  int read_key();
  void set_last_key(int key) { last_key_ = key; }
  // Insert mode, toggled by Ins in any entry field of the window.
  bool insert_mode() const { return insert_mode_; }
  void set_insert_mode(bool on) { insert_mode_ = on; }

 private:
  int backward_target(int from) const;

  Window& window_;
  std::vector<std::unique_ptr<Field>> fields_;
  std::vector<bool> visited_;
  std::vector<int> alerts_;
  int current_ = 0;
  int next_ = 1;
  int last_key_ = 0;
  bool completing_ = false;
  bool insert_mode_ = false;
};

}  // namespace platform
