#include "platform/terminal/key_decode.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "platform/ui/cp437.h"
#include "platform/ui/keys.h"

namespace platform {
namespace {

constexpr uint8_t kEscByte = 0x1B;

// Modifier bits as xterm and kitty report them: the parameter is 1 + the sum of these.
constexpr int kShift = 1;
constexpr int kCtrl = 4;
constexpr int kLockBits = 64 | 128;  // Caps Lock and Num Lock (kitty); they modify nothing here

struct ByteKey {
  char byte;
  int key;
};
struct NumberKey {
  int number;
  int key;
};
struct ModifiedKey {
  int base;
  int modifiers;
  int key;
};

// Single control bytes. Ctrl-J and Ctrl-Q are the Ctrl-Enter and Ctrl-Esc every terminal can
// send; Ctrl-T (top) and Ctrl-E (end) are Ctrl-PgUp and Ctrl-PgDn, which the Linux console
// cannot send (it sends the plain keys for Ctrl with PgUp, PgDn, Home and End). Every other
// control byte is a key the program has no code for.
constexpr ByteKey kControlBytes[] = {
    {0x09, kTab},     {0x0D, kEnter}, {0x08, kBackspace}, {0x7F, kBackspace}, {0x0A, kCtrlEnter},
    {0x11, kCtrlEsc}, {0x1B, kEsc},   {0x03, kCtrlC},     {0x14, kCtrlPgUp},  {0x05, kCtrlPgDn},
};

// CSI and SS3 sequences whose final byte names the key; a modifier, if any, is the last
// parameter (CSI 1 ; 5 H, ESC O 5 H).
constexpr ByteKey kLetterFinals[] = {
    {'A', kUp}, {'B', kDown}, {'C', kRight}, {'D', kLeft}, {'H', kHome},     {'F', kEnd},
    {'P', kF1}, {'Q', kF2},   {'R', kF3},    {'S', kF4},   {'Z', kShiftTab},
};

// SS3 only: the numeric keypad in application mode.
constexpr ByteKey kKeypadFinals[] = {
    {'M', kEnter}, {'j', '*'}, {'k', '+'}, {'l', ','}, {'m', '-'}, {'n', '.'},
    {'o', '/'},    {'X', '='}, {'p', '0'}, {'q', '1'}, {'r', '2'}, {'s', '3'},
    {'t', '4'},    {'u', '5'}, {'v', '6'}, {'w', '7'}, {'x', '8'}, {'y', '9'},
};

// The Linux console's function keys, ESC [ [ A to ESC [ [ E.
constexpr ByteKey kLinuxFinals[] = {
    {'A', kF1}, {'B', kF2}, {'C', kF3}, {'D', kF4}, {'E', kF5},
};

// CSI n ~ (and rxvt's CSI n ^, CSI n $, CSI n @, the same keys with Ctrl, Shift, both).
constexpr NumberKey kTildeNumbers[] = {
    {1, kHome}, {2, kIns}, {3, kDel}, {4, kEnd}, {5, kPgUp}, {6, kPgDn},
    {7, kHome}, {8, kEnd}, {11, kF1}, {12, kF2}, {13, kF3},  {14, kF4},
    {15, kF5},  {17, kF6}, {18, kF7}, {19, kF8}, {20, kF9},  {21, kF10},
};

// Key numbers of CSI code ; mod u (kitty) and CSI 27 ; mod ; code ~ (xterm modifyOtherKeys)
// that are not typed characters. Kitty reports the numeric keypad with numbers of its own.
constexpr NumberKey kKeyNumbers[] = {
    {9, kTab},       {13, kEnter},   {27, kEsc},     {127, kBackspace}, {8, kBackspace},
    {57399, '0'},    {57400, '1'},   {57401, '2'},   {57402, '3'},      {57403, '4'},
    {57404, '5'},    {57405, '6'},   {57406, '7'},   {57407, '8'},      {57408, '9'},
    {57409, '.'},    {57410, '/'},   {57411, '*'},   {57412, '-'},      {57413, '+'},
    {57414, kEnter}, {57415, '='},   {57416, ','},   {57417, kLeft},    {57418, kRight},
    {57419, kUp},    {57420, kDown}, {57421, kPgUp}, {57422, kPgDn},    {57423, kHome},
    {57424, kEnd},   {57425, kIns},  {57426, kDel},
};

// Modified keys the program has a code for; any other modified key is kOtherKey.
constexpr ModifiedKey kModifiedKeys[] = {
    {kEsc, kCtrl, kCtrlEsc},   {kEnter, kCtrl, kCtrlEnter}, {kPgUp, kCtrl, kCtrlPgUp},
    {kPgDn, kCtrl, kCtrlPgDn}, {kHome, kCtrl, kCtrlPgUp},   {kEnd, kCtrl, kCtrlPgDn},
    {kTab, kShift, kShiftTab},
};

constexpr TerminfoKey kTerminfoKeys[] = {
    {"kcuu1", kUp},       {"kcud1", kDown},     {"kcub1", kLeft},     {"kcuf1", kRight},
    {"khome", kHome},     {"kend", kEnd},       {"kpp", kPgUp},       {"knp", kPgDn},
    {"kich1", kIns},      {"kdch1", kDel},      {"kcbt", kShiftTab},  {"kent", kEnter},
    {"kf1", kF1},         {"kf2", kF2},         {"kf3", kF3},         {"kf4", kF4},
    {"kf5", kF5},         {"kf6", kF6},         {"kf7", kF7},         {"kf8", kF8},
    {"kf9", kF9},         {"kf10", kF10},       {"kPRV5", kCtrlPgUp}, {"kNXT5", kCtrlPgDn},
    {"kHOM5", kCtrlPgUp}, {"kEND5", kCtrlPgDn},
};

template <typename Table>
std::optional<int> find_byte(const Table& table, char byte) {
  for (const auto& e : table) {
    if (e.byte == byte) return e.key;
  }
  return std::nullopt;
}

template <typename Table>
std::optional<int> find_number(const Table& table, int number) {
  for (const auto& e : table) {
    if (e.number == number) return e.key;
  }
  return std::nullopt;
}

int control_key(uint8_t byte) {
  return find_byte(kControlBytes, byte).value_or(kOtherKey);
}

// A typed character: its code page 437 byte, or kOtherKey when it has none (or only a control
// position, which is no character key).
int character_key(char32_t code_point) {
  if (code_point >= 0x20 && code_point < 0x7F) return static_cast<int>(code_point);
  const auto byte = unicode_to_cp437(code_point);
  return byte && *byte >= 0x20 ? static_cast<int>(*byte) : static_cast<int>(kOtherKey);
}

// The modifier bits of a modifier parameter (absent, 0 and 1 mean none).
int modifier_bits(int parameter) {
  return parameter <= 1 ? 0 : (parameter - 1) & ~kLockBits;
}

int modified_key(int base, int bits) {
  if (bits == 0) return base;
  for (const auto& e : kModifiedKeys) {
    if (e.base == base && e.modifiers == bits) return e.key;
  }
  return kOtherKey;
}

// The control byte Ctrl gives with a character, as a plain terminal sends it.
std::optional<uint8_t> control_byte(int code) {
  if (code >= 'a' && code <= 'z') return static_cast<uint8_t>(code - 0x60);
  if (code >= 0x40 && code <= 0x5F) return static_cast<uint8_t>(code - 0x40);
  if (code == '?') return 0x7F;
  return std::nullopt;
}

// A key reported by number with a modifier parameter (kitty's CSI u, xterm's CSI 27 ; m ; c ~).
// Ctrl with a letter means what the control byte of a plain terminal means, so Ctrl-Q stays
// Ctrl-Esc and Ctrl-J Ctrl-Enter whichever way the terminal reports them.
int numbered_key(int code, int modifier) {
  const int bits = modifier_bits(modifier);
  if (auto base = find_number(kKeyNumbers, code)) return modified_key(*base, bits);
  if (code < 0x20 || code == 0x7F || code > 0x10FFFF) return kOtherKey;
  if (bits == 0 || bits == kShift) return character_key(static_cast<char32_t>(code));
  if (bits == kCtrl) {
    if (auto byte = control_byte(code)) return control_key(*byte);
  }
  return kOtherKey;
}

// --- UTF-8 ---

struct Utf8 {
  enum Status { kOk, kIncomplete, kBad } status;
  char32_t code_point = 0;
  size_t length = 0;  // bytes taken (kOk, kBad)
};

Utf8 read_utf8(std::string_view s) {
  const auto b0 = static_cast<uint8_t>(s[0]);
  size_t length = 0;
  uint8_t lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
  char32_t cp = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;  // no overlong forms
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    // A stray continuation byte or an impossible lead: take it with the continuation bytes
    // that follow it, so one bad character is one key.
    size_t n = 1;
    while (n < s.size() && n < 4 && (static_cast<uint8_t>(s[n]) & 0xC0) == 0x80) ++n;
    return {Utf8::kBad, 0, n};
  }
  for (size_t k = 1; k < length; ++k) {
    if (k >= s.size()) return {Utf8::kIncomplete};
    const auto b = static_cast<uint8_t>(s[k]);
    if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) return {Utf8::kBad, 0, k};
    cp = (cp << 6) | (b & 0x3F);
  }
  return {Utf8::kOk, cp, length};
}

// --- escape sequences ---

// The extent of a CSI (ESC [) or SS3 (ESC O) sequence at the front of `s`.
struct Frame {
  bool complete = false;  // false: the bytes so far are a proper prefix of a sequence
  bool broken = false;    // a byte that cannot be in a sequence ended it early
  size_t length = 0;
};

Frame frame_sequence(std::string_view s) {
  const bool csi = s[1] == '[';
  size_t i = 2;
  if (csi && s.size() > 2 && s[2] == '[') {  // Linux console: ESC [ [ letter
    if (s.size() < 4) return {};
    const auto c = static_cast<uint8_t>(s[3]);
    if (c < 0x20 || c >= 0x7F) return {true, true, 3};
    return {true, false, 4};
  }
  while (i < s.size() && s[i] >= 0x30 && s[i] <= 0x3F) ++i;  // parameters
  while (csi && i < s.size() && s[i] >= 0x20 && s[i] <= 0x2F && s[i] != '$') ++i;
  if (i == s.size()) return {};
  const char c = s[i];
  if ((c >= 0x40 && c <= 0x7E) || (csi && c == '$')) return {true, false, i + 1};
  return {true, true, i};
}

// Parameters: ';'-separated numbers, of which only the first ':'-separated part counts
// (kitty adds alternate keys and event types after ':'). An empty parameter is -1.
std::vector<int> parse_parameters(std::string_view body) {
  std::vector<int> out;
  if (body.empty()) return out;
  int value = -1;
  bool in_subparameter = false;
  for (char c : body) {
    if (c == ';') {
      out.push_back(value);
      value = -1;
      in_subparameter = false;
    } else if (c == ':') {
      in_subparameter = true;
    } else if (!in_subparameter && c >= '0' && c <= '9') {
      value = std::min((value < 0 ? 0 : value) * 10 + (c - '0'), 0x7FFFFFF);
    }
  }
  out.push_back(value);
  return out;
}

// The key of a whole CSI or SS3 sequence.
int sequence_key(std::string_view seq) {
  const bool csi = seq[1] == '[';
  const char final_byte = seq.back();
  if (csi && seq.size() == 4 && seq[2] == '[') {
    return find_byte(kLinuxFinals, final_byte).value_or(kOtherKey);
  }
  const std::string_view body = seq.substr(2, seq.size() - 3);
  // Private markers and intermediates belong to terminal reports, not to keys.
  for (char c : body) {
    if (c == '<' || c == '=' || c == '>' || c == '?' || (c >= 0x20 && c <= 0x2F)) {
      return kOtherKey;
    }
  }
  const std::vector<int> p = parse_parameters(body);
  const int last = p.empty() ? -1 : p.back();

  if (!csi) {
    if (auto base = find_byte(kLetterFinals, final_byte)) {
      return final_byte == 'Z' ? kOtherKey : modified_key(*base, modifier_bits(last));
    }
    if (auto base = find_byte(kKeypadFinals, final_byte)) {
      return modified_key(*base, modifier_bits(last));
    }
    return kOtherKey;
  }
  switch (final_byte) {
    case '~':
    case '^':
    case '$':
    case '@': {
      if (p.empty()) return kOtherKey;
      if (p[0] == 27 && p.size() >= 3) return numbered_key(p[2], p[1]);
      const auto base = find_number(kTildeNumbers, p[0]);
      if (!base) return kOtherKey;
      int bits = modifier_bits(p.size() >= 2 ? p[1] : -1);
      if (final_byte == '^') bits |= kCtrl;  // rxvt
      if (final_byte == '$') bits |= kShift;
      if (final_byte == '@') bits |= kCtrl | kShift;
      return modified_key(*base, bits);
    }
    case 'u':
      if (p.empty() || p[0] < 0) return kOtherKey;
      return numbered_key(p[0], p.size() >= 2 ? p[1] : -1);
    default:
      if (auto base = find_byte(kLetterFinals, final_byte)) {
        return modified_key(*base, modifier_bits(last));
      }
      return kOtherKey;
  }
}

DecodeResult incomplete(std::string_view pending, MoreBytes more) {
  if (more == MoreBytes::kMayFollow) return {};
  return {kOtherKey, pending.size()};
}

class Decoding {
 public:
  Decoding(const std::vector<std::pair<std::string, int>>& extra) : extra_(extra) {}

  DecodeResult decode(std::string_view s, MoreBytes more) const {
    if (s.empty()) return {};
    const auto b0 = static_cast<uint8_t>(s[0]);
    if (b0 == kEscByte) return escape(s, more);
    if (b0 < 0x20 || b0 == 0x7F) return {control_key(b0), 1};
    if (b0 < 0x80) return {b0, 1};
    const Utf8 u = read_utf8(s);
    if (u.status == Utf8::kIncomplete) return incomplete(s, more);
    if (u.status == Utf8::kBad) return {kOtherKey, u.length};
    return {character_key(u.code_point), u.length};
  }

 private:
  // The terminal description comes first: a vt100's F5 to F10 are ESC O t to ESC O x, which
  // the built-in rules read as the application keypad's digits.
  int described(std::string_view seq, int key) const {
    for (const auto& [bytes, described_key] : extra_) {
      if (bytes == seq) return described_key;
    }
    return key;
  }

  DecodeResult escape(std::string_view s, MoreBytes more) const {
    if (s.size() == 1)
      return more == MoreBytes::kMayFollow ? DecodeResult{} : DecodeResult{kEsc, 1};
    const auto b1 = static_cast<uint8_t>(s[1]);
    if (b1 == '[' || b1 == 'O') {
      const Frame f = frame_sequence(s);
      if (!f.complete) return incomplete(s, more);
      const std::string_view seq = s.substr(0, f.length);
      return {f.broken ? kOtherKey : described(seq, sequence_key(seq)), f.length};
    }
    if (b1 == kEscByte) {
      // ESC ESC [ ... is an Alt-modified key (rxvt, PuTTY): one kOtherKey. Otherwise the first
      // ESC is an Esc of its own (two quick presses).
      if (s.size() == 2)
        return more == MoreBytes::kMayFollow ? DecodeResult{} : DecodeResult{kEsc, 1};
      if (s[2] != '[' && s[2] != 'O') return {kEsc, 1};
      const Frame f = frame_sequence(s.substr(1));
      if (!f.complete) return incomplete(s, more);
      return {kOtherKey, 1 + f.length};
    }
    if (b1 < 0x80) return {described(s.substr(0, 2), kOtherKey), 2};  // Alt with a key
    const Utf8 u = read_utf8(s.substr(1));
    if (u.status == Utf8::kIncomplete) return incomplete(s, more);
    return {kOtherKey, 1 + u.length};  // Alt with a typed character
  }

  const std::vector<std::pair<std::string, int>>& extra_;
};

}  // namespace

std::span<const TerminfoKey> terminfo_keys() {
  return kTerminfoKeys;
}

void KeyDecoder::add_sequence(std::string_view bytes, int key) {
  if (bytes.size() < 2 || static_cast<uint8_t>(bytes[0]) != kEscByte) return;
  for (auto& [existing, existing_key] : extra_) {
    if (existing == bytes) {
      existing_key = key;
      return;
    }
  }
  extra_.emplace_back(std::string(bytes), key);
}

DecodeResult KeyDecoder::decode(std::string_view pending, MoreBytes more) const {
  return Decoding(extra_).decode(pending, more);
}

DecodeResult decode_key(std::string_view pending, MoreBytes more) {
  static const KeyDecoder built_in;
  return built_in.decode(pending, more);
}

}  // namespace platform
