// Entry fields: the text and number fields a user types into, and the three-row text box.
//
// An entry field edits its own screen text, which display() sets from the variable and
// update() copies back into it; completing the field forward (Enter, Down, Tab, the completion
// pass) also copies it back. So a field left backward or by an alerted key keeps its typed
// text on the screen without touching the variable, as the forms expect (F10 first copies
// every field from the screen).
//
// Keys inside an entry field: characters 32-255 overwrite (insert while Ins is on); Left,
// Right, Home, End move; Backspace deletes before the cursor and Del at it; typing into the
// last position stays there. Enter, Down and Tab complete forward; Up and Shift-Tab go back;
// Esc restores a changed text and stays, otherwise goes back. An alerted key hands control
// back at once. Any other key beeps.
//
// Options: kRequired refuses a forward move while a text is blank or a number is 0 (the cursor
// stays, a completion pass stops there); kUpper shows the text in upper case on entry and
// converts typed letters; kLeftJustify removes leading blanks on completion; kNumberLock is
// accepted and has no effect (a terminal has no Num Lock the program could set).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/accept.h"
#include "platform/ui/types.h"

namespace platform {

enum FieldOption : unsigned {
  kNoOptions = 0,
  kRequired = 1u << 0,
  kUpper = 1u << 1,
  kLeftJustify = 1u << 2,
  kNumberLock = 1u << 3,
};

// How a field is drawn: as it shows at rest, or reversed while the cursor is in it.
enum class FieldLook : bool { Normal, Active };

struct FieldColours {
  uint8_t normal = 0x70;  // black on white
  uint8_t active = 0x07;  // reversed while the cursor is in the field
};

uint8_t to_upper_cp437(uint8_t ch);

// The editing of a stretch of text: cursor, overwrite or insert, deletion. Shared by the entry
// fields and the text box.
class TextEditor {
 public:
  TextEditor(std::string& text, size_t width) : text_(text), width_(width) {}
  size_t cursor() const { return cursor_; }
  void set_cursor(size_t at) { cursor_ = at < width_ ? at : width_ - 1; }
  // Types a character at the cursor; the cursor moves on but never past the last position.
  void type(char ch, bool insert);
  void backspace();
  void erase();  // Del
  size_t width() const { return width_; }

 private:
  std::string& text_;
  size_t width_;
  size_t cursor_ = 0;
};

class EntryField : public Field {
 public:
  EntryField(int row, int col, size_t width, unsigned options, FieldColours colours);

  void display(Acceptance& engine) override;
  void update() override;
  Outcome edit(Acceptance& engine) override;
  Outcome complete(Acceptance& engine) override;

  const std::string& screen_text() const { return text_; }

 protected:
  // The text the variable shows as; and storing a completed text into the variable, false
  // when the variable cannot hold it (the field then beeps and keeps the cursor).
  virtual std::string shown_text() const = 0;
  virtual std::string edit_text() const { return shown_text(); }
  [[nodiscard]] virtual bool store(std::string_view text) = 0;
  virtual bool empty_value() const = 0;
  virtual bool accepts(const std::string& text, char ch, size_t at) const;
  // Number fields start afresh when the first key typed is a character: typing replaces.
  virtual bool replace_on_first_type() const { return false; }
  unsigned options() const { return options_; }

 private:
  void draw(Acceptance& engine, FieldLook look) const;
  // Finishes the text (left-justify) and stores it; false when it may not leave the field.
  bool finish(Acceptance& engine);
  // The steps of edit(), and what an edit keeps while it reads keys.
  struct Editing {
    bool was_value;        // the field showed its variable when the edit began
    std::string original;  // the text when the edit began
    bool typed = false;    // a key was taken since
  };
  Editing begin_edit();
  Outcome leave_backward(const Editing& editing, Acceptance& engine);
  void type_key(int key, Editing& editing, TextEditor& editor, Acceptance& engine);
  std::optional<Outcome> command_key(int key, Editing& editing, TextEditor& editor,
                                     Acceptance& engine);

  size_t width_;
  unsigned options_;
  FieldColours colours_;
  std::string text_;            // what the screen shows, code page 437, `width_` characters
  bool showing_value_ = false;  // text_ is the variable in its display form
};

// A String<N> entry field.
class StringEntry : public EntryField {
 public:
  template <size_t N>
  StringEntry(int row, int col, String<N>& variable, unsigned options, FieldColours colours = {})
      : EntryField(row, col, N, options, colours), bytes_(variable.bytes), size_(N) {}

 protected:
  std::string shown_text() const override { return std::string(bytes_, size_); }
  bool store(std::string_view text) override;
  bool empty_value() const override;

 private:
  char* bytes_;
  size_t size_;
};

// The marks a number is written with: its decimal point, and the separator between its
// thousands ('\0': none is taken).
struct NumberMarks {
  char point = '.';
  char thousands = ',';
};

// A Decimal<D, P> entry field with a number picture (###0, ##,##0.00).
class NumberEntry : public EntryField {
 public:
  template <int D, int P>
  NumberEntry(int row, int col, Decimal<D, P>& variable, std::string_view picture, unsigned options,
              FieldColours colours = {})
      : EntryField(row, col, picture.size(), options, colours),
        bytes_(variable.bytes),
        size_(Decimal<D, P>::kBytes),
        places_(P),
        max_(Decimal<D, P>::kMax),
        picture_(picture) {}

  // Reads a number as typed or as shown ("", "-12", "1987", "12345.6", "12,345.60") as a scaled
  // value; false when it is not a number or has more decimals than `places`. A thousands
  // separator stands only before the decimal point, with one to three digits before the first
  // one and exactly three after each, as the pictures group them; anywhere else it is refused,
  // so that "12,50" written with a decimal comma is never read as 1250.
  static bool parse(std::string_view text, int places, int64_t& scaled, NumberMarks marks = {});
  // What a completed field of this kind stores: the text parsed, within the field's range
  // (`max` scaled) and shown by the picture without overflow; false when it is refused.
  static bool convert(std::string_view text, int places, int64_t max, std::string_view picture,
                      int64_t& scaled, NumberMarks marks = {});

 protected:
  std::string shown_text() const override;
  std::string edit_text() const override;
  bool store(std::string_view text) override;
  bool empty_value() const override;
  bool accepts(const std::string& text, char ch, size_t at) const override;
  bool replace_on_first_type() const override { return true; }

 private:
  int64_t value() const;
  uint8_t* bytes_;
  int size_;
  int places_;
  int64_t max_;
  std::string_view picture_;
};

}  // namespace platform
