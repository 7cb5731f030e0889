/*
 * Runs a form in its window, one turn of the loop for each time the engine returns control, until
 * the user leaves or the form's work is done. Each turn acts on the key and field number returned,
 * and steers by selecting the field the next accept starts from. MESSAGELINE carries text, such as
 * the reason for a refused write, from one turn to the display at the top of the next.
 */
#include "patterns/form.h"

#include <string>

#include "data/globals.h"
#include "platform/ui/keys.h"
#include "platform/ui/pause_field.h"
#include "platform/ui/stop_box.h"

using namespace platform;

void centre_message_line() {
  std::string_view text = MESSAGELINE.view();
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return;
  text = text.substr(first, text.find_last_not_of(' ') - first + 1);
  // A text of 20 characters gets 5 blanks before it; one of 21 gets 4, the odd blank falling on
  // the right. The result is built apart because text is still a view into MESSAGELINE.
  std::string centred((MESSAGELINE.kWidth - text.size()) / 2, ' ');
  centred += text;
  MESSAGELINE = centred;
}

namespace {

std::string_view request_message(int request) {
  switch (request) {
    case request::kAdd:
      return "Record will be Added";
    case request::kChange:
      return "Record will be Changed";
    case request::kDelete:
      return "Press Enter to Delete";
    default:
      return {};
  }
}

bool is_write_request(int request) {
  return request >= request::kAdd && request <= request::kDelete;
}

// Writes the record by REQUEST. True when the form may end (written); false when the write
// was refused and the form stays open with the reason on the message line.
bool write_record(const FormSpec& spec, FormRun& run) {
  const int req = REQUEST;
  if (!is_write_request(req) || spec.file == nullptr) return true;  // nothing to write
  if (spec.before_write && !spec.before_write(run)) {
    run.engine.select(2);
    return false;
  }
  IndexedFile& file = *spec.file;
  if (req == request::kAdd) file.add();
  if (req == request::kChange) file.change();
  if (req == request::kDelete) file.remove();
  if (error_code() == 0) return true;

  // A duplicate key skips the stop box. The title index is within 0 to 2 because is_write_request
  // has passed req.
  if (error_code() != StoreError::kDuplicateKey) {
    std::string text = "Error: " + error_text() + " " + std::string(spec.titles[req - 1]);
    if (text.size() > 32) text.resize(32);
    stop_box(text);
  }
  // Nothing was written: the user may correct the record and save again, or leave.
  MESSAGELINE = error_text();
  // A refused delete waits at its prompt again, where Enter retries it; an add or change returns
  // to the first data field.
  run.engine.select(req == request::kDelete ? run.delete_prompt : 2);
  return false;
}

}  // namespace

void run_form(const FormSpec& spec) {
  Window window(spec.window);
  screen().hide_cursor();
  Acceptance engine(window);
  engine.emplace<MarkerField>(1, 1);
  if (spec.add_fields) spec.add_fields(engine);
  // Fields are numbered in the order added: with four data fields this marker is 6 and the delete
  // prompt 7.
  const int last_marker = engine.add(std::make_unique<MarkerField>(1, 1));
  const int delete_prompt = engine.add(std::make_unique<PauseField>(1, 1, std::string(), 0, 0));
  FormRun run{engine, window, last_marker, delete_prompt};
  engine.display_all();

  int returned = 0;  // the field control returned from last
  for (;;) {
    // 1-2. The message line, unless a completion pass is moving forward.
    centre_message_line();
    // Key 0 with the next field ahead means the pass goes on by itself. After a refused write the
    // next field lies behind the marker, so the reason is shown.
    const bool pass_moving = returned > 1 && engine.last_key() == 0 && engine.next() > returned;
    if (!pass_moving) {
      if (spec.message_row > 0)
        window.write(spec.message_row, spec.message_col, std::string(MESSAGELINE.view()),
                     spec.message_attr);
      if (spec.on_refresh) spec.on_refresh(run);
    }
    // 3-4.
    engine.clear_alerts();
    engine.alert(kF10);
    engine.alert(kCtrlEsc);
    for (int k : spec.keys) engine.alert(k);
    const int field = engine.accept();
    returned = field;
    const int key = engine.last_key();

    // 5. The member's own keys.
    bool member_key = false;
    for (int k : spec.keys) member_key = member_key || (k == key && key != 0);
    if (member_key && spec.on_key) {
      // This turn ends before the request's message is set, so text the handler puts in
      // MESSAGELINE is what the next turn shows.
      spec.on_key(run, key);
      continue;
    }
    // 6.
    if (key == kCtrlEsc) return;
    // 7.
    if (const auto text = request_message(REQUEST); !text.empty()) MESSAGELINE = text;
    // 8.
    if (key == kF10) {
      engine.update_all();
      engine.select(field);
      engine.start_completion();
      continue;
    }
    // 9.
    if (field == 1) {
      if (key == kEsc) return;
      if (REQUEST == request::kDelete) engine.select(delete_prompt);
    } else if (field == last_marker) {
      // Only a record form reaches write_record; the other kinds end here with REQUEST 0.
      if (spec.kind != FormKind::kRecord || write_record(spec, run)) {
        REQUEST = 0;
        return;
      }
    } else if (field == delete_prompt) {
      // Key 0 comes from a completion pass, which may carry a help form through but not a record's
      // delete.
      const bool confirms = key == kEnter || (spec.kind == FormKind::kHelp && key == 0);
      if (confirms) {
        engine.select(last_marker);
      } else {
        beep();
        engine.select(delete_prompt);
      }
    } else if (spec.on_field) {
      spec.on_field(run, field);
    }
  }
}
