// The form loop: every record form, help window and criterion pop-up runs it.
//
// A form's fields are, in order: 1 the first-field marker; 2 .. n-1 the data fields (added by
// the member); n the last-field marker; n + 1 the delete prompt (an invisible pause field).
// The caller says through REQUEST what the form is to do (1 add, 2 change, 3 delete) and the
// form answers through it: 0 when the file was written, the caller's value when the user left
// without writing. The form edits the file's record buffer in place.
//
// Each cycle: centre MESSAGELINE and show it (and the member's own displays), alert F10 and
// Ctrl-Esc (and the member's keys), accept, then act on the key and the field:
//   member key (F1, F5)   the member's handler, then the next cycle;
//   Ctrl-Esc              end, nothing written;
//   F10                   copy every field from the screen, completion pass from here;
//   field 1               Esc ends; a delete goes to the delete prompt; else on to field 2;
//   a data field          the member's field step (lookups, the help prompt);
//   last-field marker     write by REQUEST (records), or end with REQUEST 0 (help, pop-ups);
//   delete prompt         only Enter confirms; any other key beeps and the prompt waits.
// A refused write leaves the form open with the reason on the message line: error 40
// "CREATES DUPLICATE KEY" at once, any other error after the stop box (Esc there ends the
// program); nothing was written and REQUEST keeps its value.
#pragma once

#include <array>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/store/store.h"
#include "platform/ui/accept.h"
#include "platform/ui/window.h"

// What the member's hooks may do with the running form.
struct FormRun {
  platform::Acceptance& engine;
  platform::Window& window;
  int last_marker;    // n
  int delete_prompt;  // n + 1
};

enum class FormKind {
  kRecord,  // writes its file at the last-field marker
  kHelp,    // writes nothing; its prompts go on with Enter or the completion pass
  kPopup,   // writes nothing
};

struct FormSpec {
  const platform::WindowSpec& window;
  FormKind kind = FormKind::kRecord;
  platform::IndexedFile* file = nullptr;  // the file a record form writes
  // Error-stop titles for REQUEST 1, 2, 3 ("Adding to TEAMS", ...).
  std::array<std::string_view, 3> titles{};
  // The message field (30 characters showing MESSAGELINE); row 0: the form has none.
  int message_row = 0, message_col = 0;
  uint8_t message_attr = 0x1E;
  // Adds the data fields (field 2 on) to the engine.
  std::function<void(platform::Acceptance& engine)> add_fields;

  // Hooks for what a member adds to the loop; each may be left empty. They carry whatever
  // state of their member they need.
  std::vector<int> keys;                               // further alerted keys (F1, F5)
  std::function<void(FormRun& form, int key)> on_key;  // one of those keys was pressed
  std::function<void(FormRun& form)> on_refresh;       // shown with the message line
  // A data field returned control (completed forward, or its own key). The default lets the
  // cursor go on to the next field.
  std::function<void(FormRun& form, int field)> on_field;
  // Asked before an add, change or delete is written; false refuses the write (the hook has
  // put the reason into MESSAGELINE) and the form stays open on field 2.
  std::function<bool(FormRun& form)> before_write;
};

void run_form(const FormSpec& spec);

// MESSAGELINE's text centred in its 30 characters.
void centre_message_line();
