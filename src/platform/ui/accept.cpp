/*
 * Moves the user through a window's fields and decides when control goes back to the caller.
 * accept() takes the field next() names, edits or completes it, and turns the outcome into a new
 * next_: forward, return and marker leave the loop, the other outcomes go round again. next_ and
 * completing_ outlive the call, so each accept() carries on where the last one stopped.
 */
#include "platform/ui/accept.h"

#include <algorithm>

#include "platform/ui/screen.h"

namespace platform {

int Acceptance::add(std::unique_ptr<Field> field) {
  fields_.push_back(std::move(field));
  visited_.push_back(false);
  return count();
}

int Acceptance::next() const {
  // next_ may lie outside the fields, after the last one or through select(), and is brought into
  // range only here: with 3 fields, 4 gives 3. The inner max keeps the upper bound at 1 when there
  // are none, as std::clamp needs.
  return std::clamp(next_, 1, std::max(count(), 1));
}

void Acceptance::select(int number) {
  next_ = number;
  completing_ = false;
}

void Acceptance::start_completion() {
  completing_ = true;
  last_key_ = 0;
}

void Acceptance::alert(int key) {
  if (alerts_.size() < 16 && !alerted(key)) alerts_.push_back(key);
}

bool Acceptance::alerted(int key) const {
  return std::find(alerts_.begin(), alerts_.end(), key) != alerts_.end();
}

void Acceptance::display(int number) {
  if (number >= 1 && number <= count()) field(number).display(*this);
}

void Acceptance::display_all() {
  for (auto& f : fields_) f->display(*this);
}

void Acceptance::update(int number) {
  if (number >= 1 && number <= count()) field(number).update();
}

void Acceptance::update_all() {
  for (auto& f : fields_) f->update();
}

int Acceptance::read_key() {
  last_key_ = platform::read_key();
  return last_key_;
}

int Acceptance::backward_target(int from) const {
  for (int n = from - 1; n >= 1; --n)
    if (visited_[n - 1] && !fields_[n - 1]->is_marker()) return n;
  return 1;
}

int Acceptance::accept() {
  if (count() == 0) return 0;
  for (;;) {
    const int n = next();
    current_ = n;
    Field& f = field(n);
    if (f.is_marker()) {
      next_ = n + 1;
      if (n == count()) completing_ = false;
      return n;
    }
    visited_[n - 1] = true;

    Outcome outcome;
    if (completing_) {
      outcome = f.complete(*this);
      if (outcome == Outcome::kStay) {
        completing_ = false;
        outcome = f.edit(*this);
      }
    } else {
      outcome = f.edit(*this);
    }

    switch (outcome) {
      case Outcome::kForward:
        if (n == count()) completing_ = false;
        next_ = n + 1;
        return n;
      case Outcome::kReturn:
        completing_ = false;
        next_ = n;
        return n;
      case Outcome::kBackward:
        completing_ = false;
        next_ = backward_target(n);
        break;
      case Outcome::kBackOne:
        completing_ = false;
        // visited_ is not consulted here, so the loop can land on a marker and return its number.
        next_ = std::max(n - 1, 1);
        break;
      case Outcome::kStay:
        next_ = n;
        break;
    }
  }
}

}  // namespace platform
