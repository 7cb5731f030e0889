#include "platform/ui/entry_field.h"

#include "platform/ui/keys.h"
#include "platform/ui/picture.h"
#include "platform/ui/screen.h"

namespace platform {

uint8_t to_upper_cp437(uint8_t ch) {
  if (ch >= 'a' && ch <= 'z') return static_cast<uint8_t>(ch - 'a' + 'A');
  switch (ch) {  // the accented letters whose capital code page 437 also has
    case 0x87:
      return 0x80;  // ç
    case 0x81:
      return 0x9A;  // ü
    case 0x82:
      return 0x90;  // é
    case 0x84:
      return 0x8E;  // ä
    case 0x86:
      return 0x8F;  // å
    case 0x91:
      return 0x92;  // æ
    case 0x94:
      return 0x99;  // ö
    case 0xA4:
      return 0xA5;  // ñ
    default:
      return ch;
  }
}

void TextEditor::type(char ch, bool insert) {
  if (insert) {
    text_.insert(cursor_, 1, ch);
    text_.resize(width_);
  } else {
    text_[cursor_] = ch;
  }
  if (cursor_ + 1 < width_) ++cursor_;
}

void TextEditor::backspace() {
  if (cursor_ == 0) return;
  --cursor_;
  erase();
}

void TextEditor::erase() {
  text_.erase(cursor_, 1);
  text_.resize(width_, ' ');
}

EntryField::EntryField(int row, int col, size_t width, unsigned options, FieldColours colours)
    : Field(row, col), width_(width), options_(options), colours_(colours), text_(width, ' ') {}

void EntryField::draw(Acceptance& engine, FieldLook look) const {
  engine.window().write(row(), col(), text_,
                        look == FieldLook::Active ? colours_.active : colours_.normal);
}

void EntryField::display(Acceptance& engine) {
  text_ = shown_text();
  text_.resize(width_, ' ');
  showing_value_ = true;
  draw(engine, FieldLook::Normal);
}

void EntryField::update() {
  // A text the variable cannot hold stays on the screen only; the variable keeps its value.
  (void)store(text_);
}

bool EntryField::accepts(const std::string&, char, size_t) const {
  return true;
}

bool EntryField::finish(Acceptance& engine) {
  if (options_ & kLeftJustify) {
    const size_t first = text_.find_first_not_of(' ');
    text_ = first == std::string::npos ? std::string() : text_.substr(first);
    text_.resize(width_, ' ');
  }
  if (!store(text_)) {
    beep();
    return false;
  }
  if ((options_ & kRequired) && empty_value()) return false;
  text_ = shown_text();
  text_.resize(width_, ' ');
  showing_value_ = true;
  draw(engine, FieldLook::Normal);
  return true;
}

Outcome EntryField::complete(Acceptance& engine) {
  if (options_ & kUpper)
    for (char& c : text_) c = static_cast<char>(to_upper_cp437(static_cast<uint8_t>(c)));
  return finish(engine) ? Outcome::kForward : Outcome::kStay;
}

// Entering: a field that shows its variable switches to its editing form (a number without
// separators); letters go upper case where asked.
EntryField::Editing EntryField::begin_edit() {
  const bool was_value = showing_value_;
  if (showing_value_) {
    text_ = edit_text();
    text_.resize(width_, ' ');
    showing_value_ = false;
  }
  if (options_ & kUpper)
    for (char& c : text_) c = static_cast<char>(to_upper_cp437(static_cast<uint8_t>(c)));
  return Editing{was_value, text_};
}

// Up, Shift-Tab, or Esc with nothing typed to take back: an untouched field goes back to its
// display form.
Outcome EntryField::leave_backward(const Editing& editing, Acceptance& engine) {
  if (editing.was_value && text_ == editing.original) {
    text_ = shown_text();
    text_.resize(width_, ' ');
    showing_value_ = true;
  }
  draw(engine, FieldLook::Normal);
  return Outcome::kBackward;
}

// A character typed. A refused key only beeps: the text stays as it was, and a number field
// still starts afresh at the next key it takes.
void EntryField::type_key(int key, Editing& editing, TextEditor& editor, Acceptance& engine) {
  char ch = static_cast<char>(key);
  if (options_ & kUpper) ch = static_cast<char>(to_upper_cp437(static_cast<uint8_t>(ch)));
  const bool fresh = !editing.typed && replace_on_first_type();
  if (!accepts(fresh ? std::string(width_, ' ') : text_, ch, fresh ? 0 : editor.cursor())) {
    beep();
    return;
  }
  if (fresh) {
    text_.assign(width_, ' ');
    editor.set_cursor(0);
  }
  editing.typed = true;
  editor.type(ch, engine.insert_mode());
}

// Any other key: an Outcome when it leaves the field.
std::optional<Outcome> EntryField::command_key(int key, Editing& editing, TextEditor& editor,
                                               Acceptance& engine) {
  editing.typed = true;
  switch (key) {
    case kIns:
      engine.set_insert_mode(!engine.insert_mode());
      break;
    case kLeft:
      if (editor.cursor() > 0) editor.set_cursor(editor.cursor() - 1);
      break;
    case kRight:
      editor.set_cursor(editor.cursor() + 1);
      break;
    case kHome:
      editor.set_cursor(0);
      break;
    case kEnd: {
      const size_t last = text_.find_last_not_of(' ');
      editor.set_cursor(last == std::string::npos ? 0 : last + 1);
      break;
    }
    case kBackspace:
      editor.backspace();
      break;
    case kDel:
      editor.erase();
      break;
    case kEnter:
    case kDown:
    case kTab:
      if (finish(engine)) return Outcome::kForward;
      break;
    case kUp:
    case kShiftTab:
      return leave_backward(editing, engine);
    case kEsc:
      if (text_ != editing.original) {  // the first Esc only takes back what was typed
        text_ = editing.original;
        editor.set_cursor(0);
        break;
      }
      return leave_backward(editing, engine);
    default:
      beep();
      break;
  }
  return std::nullopt;
}

// The field shows reversed while it is edited.
Outcome EntryField::edit(Acceptance& engine) {
  Editing editing = begin_edit();
  TextEditor editor(text_, width_);
  Window& w = engine.window();
  for (;;) {
    draw(engine, FieldLook::Active);
    screen().place_cursor(w.screen_row(row()),
                          w.screen_col(col()) + static_cast<int>(editor.cursor()));
    const int key = engine.read_key();
    if (engine.alerted(key)) return Outcome::kReturn;
    if (is_character_key(key)) {
      type_key(key, editing, editor, engine);
      continue;
    }
    if (const std::optional<Outcome> left = command_key(key, editing, editor, engine)) return *left;
  }
}

bool StringEntry::store(std::string_view text) {
  for (size_t i = 0; i < size_; ++i) bytes_[i] = i < text.size() ? text[i] : ' ';
  return true;
}

bool StringEntry::empty_value() const {
  for (size_t i = 0; i < size_; ++i)
    if (bytes_[i] != ' ') return false;
  return true;
}

int64_t NumberEntry::value() const {
  return packed_decode(bytes_, size_);
}

bool NumberEntry::parse(std::string_view text, int places, int64_t& scaled, NumberMarks marks) {
  size_t i = 0, n = text.size();
  while (i < n && text[i] == ' ') ++i;
  while (n > i && text[n - 1] == ' ') --n;
  bool negative = false;
  if (i < n && text[i] == '-') {
    negative = true;
    ++i;
  }
  int64_t v = 0;
  int decimals = -1;  // -1: no point seen yet
  bool digits = false;
  bool grouped = false;  // a thousands separator was seen
  int run = 0;           // digits since the start or the last separator
  // The digits before a separator or the point: one to three before the first separator,
  // exactly three after each.
  auto group_ends = [&] { return grouped ? run == 3 : run >= 1 && run <= 3; };
  for (; i < n; ++i) {
    const char c = text[i];
    if (c == marks.thousands && c != '\0' && decimals < 0) {
      if (!group_ends()) return false;
      grouped = true;
      run = 0;
      continue;
    }
    if (c == marks.point) {
      if (decimals >= 0 || (grouped && run != 3)) return false;
      decimals = 0;
      continue;
    }
    if (c < '0' || c > '9') return false;
    if (decimals >= 0 && ++decimals > places) return false;
    if (decimals < 0) ++run;
    if (v > 100000000000LL) return false;  // far beyond any field
    v = v * 10 + (c - '0');
    digits = true;
  }
  if (grouped && decimals < 0 && run != 3) return false;
  if (!digits && (negative || decimals >= 0)) return false;
  for (int d = decimals < 0 ? 0 : decimals; d < places; ++d) v *= 10;
  scaled = negative ? -v : v;
  return true;
}

std::string NumberEntry::shown_text() const {
  return format_number(value(), places_, picture_);
}

std::string NumberEntry::edit_text() const {
  // The value as typed: no separators, its decimals always shown.
  std::string s = format_number(value(), places_, picture_);
  std::string out;
  for (char c : s)
    if (c != ' ' && c != ',') out += c;
  return out;
}

bool NumberEntry::convert(std::string_view text, int places, int64_t max, std::string_view picture,
                          int64_t& scaled, NumberMarks marks) {
  if (!parse(text, places, scaled, marks)) return false;
  if (scaled > max || scaled < -max) return false;
  return format_number(scaled, places, picture).find('*') == std::string::npos;
}

bool NumberEntry::store(std::string_view text) {
  int64_t scaled = 0;
  if (!convert(text, places_, max_, picture_, scaled)) return false;
  packed_encode(scaled, bytes_, size_);
  return true;
}

bool NumberEntry::empty_value() const {
  return value() == 0;
}

bool NumberEntry::accepts(const std::string& text, char ch, size_t at) const {
  if (ch >= '0' && ch <= '9') return true;
  if (ch == '-') return at == 0;
  if (ch == '.') {
    if (places_ == 0) return false;
    const size_t dot = text.find('.');
    return dot == std::string::npos || dot == at;  // one decimal point
  }
  return false;
}

}  // namespace platform
