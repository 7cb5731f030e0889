#include "keys.h"

#include <iterator>
#include <map>

#include "platform/ui/keys.h"

namespace fuzz {

using namespace platform;

uint64_t name_hash(std::string_view s) {
  uint64_t h = 1469598103934665603ull;
  for (char c : s) h = (h ^ static_cast<uint8_t>(c)) * 1099511628211ull;
  return h;
}

std::string key_name(int key) {
  static const std::map<int, const char*> names = {
      {kOtherKey, "Other"}, {kEsc, "Esc"},         {kEnter, "Enter"},
      {kBackspace, "Bksp"}, {kTab, "Tab"},         {kHome, "Home"},
      {kUp, "Up"},          {kPgUp, "PgUp"},       {kLeft, "Left"},
      {kRight, "Right"},    {kEnd, "End"},         {kDown, "Down"},
      {kPgDn, "PgDn"},      {kIns, "Ins"},         {kDel, "Del"},
      {kShiftTab, "STab"},  {kCtrlEsc, "CtrlEsc"}, {kCtrlEnter, "CtrlEnter"},
      {kCtrlPgUp, "CPgUp"}, {kCtrlPgDn, "CPgDn"},  {kF1, "F1"},
      {kF5, "F5"},          {kF10, "F10"},
  };
  if (auto it = names.find(key); it != names.end()) return it->second;
  if (key > 32 && key < 127) return std::string(1, static_cast<char>(key));
  if (key == ' ') return "Space";
  return "#" + std::to_string(key);
}

std::string describe(const std::vector<Press>& keys) {
  std::string out;
  for (const Press& p : keys) {
    if (!out.empty()) out += ' ';
    out += key_name(p.key);
    if (p.delay > 0) out += "/" + std::to_string(p.delay);
  }
  return out;
}

// The program's own keys. Esc and Ctrl-Esc are rare so that runs go deep.
constexpr WeightedKey kKeys[] = {
    {kEnter, 130}, {kEsc, 22},  {kCtrlEsc, 3},    {kUp, 45},       {kDown, 60},     {kLeft, 15},
    {kRight, 15},  {kPgUp, 18}, {kPgDn, 22},      {kCtrlPgUp, 8},  {kCtrlPgDn, 8},  {kHome, 12},
    {kEnd, 12},    {kIns, 35},  {kDel, 28},       {kTab, 18},      {kShiftTab, 14}, {kF1, 14},
    {kF5, 10},     {kF10, 50},  {kBackspace, 22}, {kCtrlEnter, 2}, {kOtherKey, 2},
};
constexpr int kTextWeight = 330;  // a character or a word

// Words that the lookup tables of the prepared collection hold, and others like them, so that
// typed values are sometimes found and sometimes not.
constexpr std::string_view kWords[] = {
    "B",     "F",       "H",    "X",    "TOPPS", "FLEER",  "DONRUSS", "CUBS",  "YANKEES",
    "METS",  "MT",      "EX",   "VG",   "P",     "SMITH",  "JONES",   "AARON", "MANTLE",
    "1987",  "1952",    "1990", "2001", "12",    "7",      "311",     "0",     "99999",
    "1,000", "1234.56", "-5",   "A1",   "JOHN",  "MICKEY", "BOX 1",   "s",     "Zz",
};

// Each run types in one manner: most as the weights say, some with much more text (forms get
// filled and saved), some with more Esc (screens are left more often), some with more Ins, Del

constexpr Manner kManners[] = {{1, 1, 1}, {1, 1, 1}, {3, 1, 1}, {1, 3, 1}, {1, 1, 3}};

KeySource::KeySource(Random& r)
    : r_(r), manner_(kManners[r.below(static_cast<int>(std::size(kManners)))]) {
  for (const WeightedKey& k : kKeys) total_ += weight(k);
  total_ += kTextWeight * manner_.text;
}

void KeySource::next(std::vector<Press>& out) {
  int pick = r_.below(total_);
  for (const WeightedKey& k : kKeys) {
    if (pick < weight(k)) {
      out.push_back({k.key, delay()});
      return;
    }
    pick -= weight(k);
  }
  text(out);
}

void KeySource::text(std::vector<Press>& out) {
  const int kind = r_.below(100);
  if (kind < 30) {  // a word
    for (char c : kWords[r_.below(static_cast<int>(std::size(kWords)))])
      out.push_back({static_cast<uint8_t>(c), 0});
    out.back().delay = delay();
  } else if (kind < 55) {
    out.push_back({r_.between('A', 'Z'), delay()});
  } else if (kind < 65) {
    out.push_back({r_.between('a', 'z'), delay()});
  } else if (kind < 85) {
    out.push_back({r_.between('0', '9'), delay()});
  } else if (kind < 93) {
    out.push_back({' ', delay()});
  } else if (kind < 97) {
    out.push_back({r_.between(33, 126), delay()});  // punctuation and the rest
  } else {
    // Code page 437 above 127: accented letters, box drawing, blocks, the last byte.
    constexpr int kHigh[] = {0x80, 0x81, 0x8E, 0x99, 0xA4, 0xB3,
                             0xC4, 0xC9, 0xDB, 0xE1, 0xFE, 0xFF};
    out.push_back({kHigh[r_.below(static_cast<int>(std::size(kHigh)))], delay()});
  }
}

int KeySource::delay() {
  if (!r_.chance(8)) return 0;
  constexpr int kNear[] = {48, 49, 50, 51, 52, 53};
  return r_.chance(50) ? kNear[r_.below(6)] : r_.between(1, 120);
}

int KeySource::weight(const WeightedKey& k) const {
  if (k.key == kEsc) return k.weight * manner_.esc;
  if (k.key == kIns || k.key == kDel || k.key == kEnter) return k.weight * manner_.records;
  return k.weight;
}

}  // namespace fuzz
