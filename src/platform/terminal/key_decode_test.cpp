/*
 * Feeds byte strings to the key decoder and checks both the key that comes out and how many bytes
 * it takes. A table of cases runs through decode_key, which knows only the built-in rules, and
 * looks at the first key of each string. A second test decodes a run of keys from one buffer,
 * dropping the bytes each key took, so that a wrong count upsets the keys after it. A third gives
 * sequences to a KeyDecoder and sets its answers against the built-in ones. No terminal or clock
 * is involved: whether the timeout has passed is simply the MoreBytes argument.
 */
#include "platform/terminal/key_decode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/keys.h"

namespace platform {
namespace {

// A key expected under kMay has to be recognised from its own bytes, without waiting for the
// timeout. That is why complete sequences are tested with it.
constexpr MoreBytes kMay = MoreBytes::kMayFollow;
// Forces a decision on whatever is there: a lone ESC becomes kEsc, and a sequence cut short
// becomes one kOtherKey that takes all the bytes.
constexpr MoreBytes kNoMore = MoreBytes::kNoMore;
// Only a marker for the table. The decoder does not return it: a result that needs more bytes has
// key 0 and consumed 0, so the table test must look for this value before it compares results.
constexpr int kNeedMore = -1;  // expected: the decoder asks for more bytes

// One call of decode_key and its expected result. For example, ESC [ 99;69u has modifier parameter
// 69; 69 - 1 = 68 = 64 + 4, and dropping the lock bit 64 leaves Ctrl. Code 99 is 'c', and 99 -
// 0x60 = 3 is the control byte of kCtrlC. The row therefore expects kCtrlC and all 8 bytes.
struct Case {
  const char* what;
  // A std::string rather than a C string, because the NUL case holds a zero byte, which would end
  // a C string at length 0.
  std::string bytes;
  MoreBytes more;
  // A key code, a code page 437 byte for a typed character (0x82 for e acute), or kNeedMore.
  int key;
  // Less than the length of bytes where a second key follows or a bad byte ends the first one
  // early: the lead byte \303 before '(' takes 1, which leaves the '(' to be a key of its own. Not
  // compared in kNeedMore rows.
  size_t consumed;
};

// Bytes are written with octal escapes (\033 is ESC) so that a following letter cannot be
// taken into a hexadecimal escape.
const Case kCases[] = {
    // Typed characters and control bytes.
    {"letter", "a", kMay, 'a', 1},
    {"capital", "Q", kMay, 'Q', 1},
    {"blank", " ", kMay, ' ', 1},
    {"tilde", "~", kMay, '~', 1},
    {"Enter is CR", "\r", kMay, kEnter, 1},
    {"Ctrl-J is Ctrl-Enter", "\n", kMay, kCtrlEnter, 1},
    {"Tab", "\t", kMay, kTab, 1},
    {"Backspace as ^H", "\b", kMay, kBackspace, 1},
    {"Backspace as ^?", "\177", kMay, kBackspace, 1},
    {"Ctrl-Q is Ctrl-Esc", "\021", kMay, kCtrlEsc, 1},
    {"Ctrl-A means nothing", "\001", kMay, kOtherKey, 1},
    {"Ctrl-C", "\003", kMay, kCtrlC, 1},
    {"Ctrl-T is Ctrl-PgUp", "\024", kMay, kCtrlPgUp, 1},
    {"Ctrl-E is Ctrl-PgDn", "\005", kMay, kCtrlPgDn, 1},
    {"NUL means nothing", std::string(1, '\0'), kMay, kOtherKey, 1},
    {"nothing yet", "", kNoMore, kNeedMore, 0},

    // Esc alone against Esc as the start of a sequence.
    {"lone ESC may be a prefix", "\033", kMay, kNeedMore, 0},
    {"lone ESC after the timeout", "\033", kNoMore, kEsc, 1},
    {"two quick Escs, second may be a prefix", "\033\033", kMay, kNeedMore, 0},
    {"two quick Escs", "\033\033", kNoMore, kEsc, 1},
    {"Esc then a letter key", "\033\033x", kMay, kEsc, 1},
    {"Alt-Up as ESC ESC [ A", "\033\033[A", kMay, kOtherKey, 4},
    {"Alt-x", "\033x", kMay, kOtherKey, 2},
    {"Alt-Backspace", "\033\177", kMay, kOtherKey, 2},
    {"Alt-e-acute", "\033\303\251", kMay, kOtherKey, 3},
    {"Alt-[ after the timeout", "\033[", kNoMore, kOtherKey, 2},
    {"Alt-O after the timeout", "\033O", kNoMore, kOtherKey, 2},

    // Cursor keys, normal and application mode.
    {"Up", "\033[A", kMay, kUp, 3},
    {"Down", "\033[B", kMay, kDown, 3},
    {"Right", "\033[C", kMay, kRight, 3},
    {"Left", "\033[D", kMay, kLeft, 3},
    {"Up app", "\033OA", kMay, kUp, 3},
    {"Down app", "\033OB", kMay, kDown, 3},
    {"Right app", "\033OC", kMay, kRight, 3},
    {"Left app", "\033OD", kMay, kLeft, 3},
    {"Home vt220", "\033[1~", kMay, kHome, 4},
    {"Home xterm", "\033[H", kMay, kHome, 3},
    {"Home app", "\033OH", kMay, kHome, 3},
    {"Home rxvt", "\033[7~", kMay, kHome, 4},
    {"End vt220", "\033[4~", kMay, kEnd, 4},
    {"End xterm", "\033[F", kMay, kEnd, 3},
    {"End app", "\033OF", kMay, kEnd, 3},
    {"End rxvt", "\033[8~", kMay, kEnd, 4},
    {"PgUp", "\033[5~", kMay, kPgUp, 4},
    {"PgDn", "\033[6~", kMay, kPgDn, 4},
    {"Ins", "\033[2~", kMay, kIns, 4},
    {"Del", "\033[3~", kMay, kDel, 4},

    // Function keys.
    {"F1 SS3", "\033OP", kMay, kF1, 3},
    {"F2 SS3", "\033OQ", kMay, kF2, 3},
    {"F3 SS3", "\033OR", kMay, kF3, 3},
    {"F4 SS3", "\033OS", kMay, kF4, 3},
    {"F1 vt220", "\033[11~", kMay, kF1, 5},
    {"F2 vt220", "\033[12~", kMay, kF2, 5},
    {"F3 vt220", "\033[13~", kMay, kF3, 5},
    {"F4 vt220", "\033[14~", kMay, kF4, 5},
    {"F1 Linux", "\033[[A", kMay, kF1, 4},
    {"F2 Linux", "\033[[B", kMay, kF2, 4},
    {"F3 Linux", "\033[[C", kMay, kF3, 4},
    {"F4 Linux", "\033[[D", kMay, kF4, 4},
    {"F5 Linux", "\033[[E", kMay, kF5, 4},
    {"F5", "\033[15~", kMay, kF5, 5},
    {"F6", "\033[17~", kMay, kF6, 5},
    {"F7", "\033[18~", kMay, kF7, 5},
    {"F8", "\033[19~", kMay, kF8, 5},
    {"F9", "\033[20~", kMay, kF9, 5},
    {"F10", "\033[21~", kMay, kF10, 5},

    // The keys with substitutes, in every form they come.
    {"Shift-Tab", "\033[Z", kMay, kShiftTab, 3},
    {"Shift-Tab kitty", "\033[9;2u", kMay, kShiftTab, 6},
    {"Shift-Tab modifyOtherKeys", "\033[27;2;9~", kMay, kShiftTab, 9},
    {"Ctrl-Esc modifyOtherKeys", "\033[27;5;27~", kMay, kCtrlEsc, 10},
    {"Ctrl-Esc kitty", "\033[27;5u", kMay, kCtrlEsc, 7},
    {"Ctrl-Q kitty", "\033[113;5u", kMay, kCtrlEsc, 8},
    {"Ctrl-Q modifyOtherKeys", "\033[27;5;113~", kMay, kCtrlEsc, 11},
    {"Ctrl-Enter modifyOtherKeys", "\033[27;5;13~", kMay, kCtrlEnter, 10},
    {"Ctrl-Enter kitty", "\033[13;5u", kMay, kCtrlEnter, 7},
    {"Ctrl-Enter kitty with event type", "\033[13;5:1u", kMay, kCtrlEnter, 9},
    {"Ctrl-J kitty", "\033[106;5u", kMay, kCtrlEnter, 8},
    {"Ctrl-PgUp", "\033[5;5~", kMay, kCtrlPgUp, 6},
    {"Ctrl-PgDn", "\033[6;5~", kMay, kCtrlPgDn, 6},
    {"Ctrl-Home xterm", "\033[1;5H", kMay, kCtrlPgUp, 6},
    {"Ctrl-Home vt220", "\033[1;5~", kMay, kCtrlPgUp, 6},
    {"Ctrl-Home old SS3", "\033O5H", kMay, kCtrlPgUp, 4},
    {"Ctrl-End xterm", "\033[1;5F", kMay, kCtrlPgDn, 6},
    {"Ctrl-End vt220", "\033[4;5~", kMay, kCtrlPgDn, 6},
    {"Ctrl-PgUp rxvt", "\033[5^", kMay, kCtrlPgUp, 4},
    {"Ctrl-PgDn rxvt", "\033[6^", kMay, kCtrlPgDn, 4},
    {"Ctrl-Home rxvt", "\033[7^", kMay, kCtrlPgUp, 4},
    {"Ctrl-End rxvt", "\033[8^", kMay, kCtrlPgDn, 4},
    {"Ctrl-PgUp kitty keypad", "\033[57421;5u", kMay, kCtrlPgUp, 10},
    {"Ctrl-T kitty", "\033[116;5u", kMay, kCtrlPgUp, 8},
    {"Ctrl-E modifyOtherKeys", "\033[27;5;101~", kMay, kCtrlPgDn, 11},

    // Ctrl-C in every form: the program ends on it alike.
    {"Ctrl-C kitty", "\033[99;5u", kMay, kCtrlC, 7},
    {"Ctrl-C kitty with Caps Lock", "\033[99;69u", kMay, kCtrlC, 8},
    {"Ctrl-C kitty with event type", "\033[99;5:1u", kMay, kCtrlC, 9},
    {"Ctrl-C modifyOtherKeys", "\033[27;5;99~", kMay, kCtrlC, 10},
    {"Ctrl-Shift-C is no Ctrl-C", "\033[99;6u", kMay, kOtherKey, 7},

    // Plain keys as kitty (disambiguate) and modifyOtherKeys may report them.
    {"Esc kitty", "\033[27u", kMay, kEsc, 5},
    {"Esc kitty with Caps Lock", "\033[27;65u", kMay, kEsc, 8},
    {"Enter kitty", "\033[13u", kMay, kEnter, 5},
    {"Tab kitty", "\033[9u", kMay, kTab, 4},
    {"Backspace kitty", "\033[127u", kMay, kBackspace, 6},
    {"letter kitty", "\033[97u", kMay, 'a', 5},
    {"Ctrl-M kitty is Enter", "\033[109;5u", kMay, kEnter, 8},
    {"Ctrl-I kitty is Tab", "\033[105;5u", kMay, kTab, 8},
    {"Ctrl-[ kitty is Esc", "\033[91;5u", kMay, kEsc, 7},
    {"Enter modifyOtherKeys unmodified", "\033[27;1;13~", kMay, kEnter, 10},
    {"Shift-a modifyOtherKeys", "\033[27;2;65~", kMay, 'A', 10},
    {"keypad 0 kitty with Num Lock", "\033[57399;129u", kMay, '0', 12},
    {"keypad Enter kitty", "\033[57414u", kMay, kEnter, 8},
    {"keypad Enter app", "\033OM", kMay, kEnter, 3},
    {"keypad 7 app", "\033Ow", kMay, '7', 3},
    {"keypad plus app", "\033Ok", kMay, '+', 3},

    // Modified keys without a program code: one kOtherKey for the whole sequence.
    {"Shift-Up", "\033[1;2A", kMay, kOtherKey, 6},
    {"Ctrl-Up", "\033[1;5A", kMay, kOtherKey, 6},
    {"Shift-PgUp", "\033[5;2~", kMay, kOtherKey, 6},
    {"Alt-F1", "\033[1;3P", kMay, kOtherKey, 6},
    {"Ctrl-F5", "\033[15;5~", kMay, kOtherKey, 7},
    {"Alt-a kitty", "\033[97;3u", kMay, kOtherKey, 7},
    {"Ctrl-Shift-Enter kitty", "\033[13;6u", kMay, kOtherKey, 7},
    {"Ctrl-digit kitty", "\033[49;5u", kMay, kOtherKey, 7},
    {"Shift-PgUp rxvt", "\033[5$", kMay, kOtherKey, 4},
    {"Ctrl-Up rxvt", "\033Oa", kMay, kOtherKey, 3},
    {"Shift-Up rxvt", "\033[a", kMay, kOtherKey, 3},

    // Unknown sequences are swallowed to their final byte.
    {"F11", "\033[23~", kMay, kOtherKey, 5},
    {"F12", "\033[24~", kMay, kOtherKey, 5},
    {"paste start", "\033[200~", kMay, kOtherKey, 6},
    {"device report", "\033[?1;2c", kMay, kOtherKey, 7},
    {"unknown final", "\033[M", kMay, kOtherKey, 3},
    {"unknown number", "\033[99~", kMay, kOtherKey, 5},
    {"unknown SS3", "\033O~", kMay, kOtherKey, 3},
    {"sequence cut by a control byte", "\033[1\r", kMay, kOtherKey, 3},

    // Partial sequences.
    {"CSI so far", "\033[", kMay, kNeedMore, 0},
    {"parameters so far", "\033[1;5", kMay, kNeedMore, 0},
    {"parameters, then quiet", "\033[1;5", kNoMore, kOtherKey, 5},
    {"SS3 so far", "\033O", kMay, kNeedMore, 0},
    {"Linux prefix so far", "\033[[", kMay, kNeedMore, 0},
    {"Linux prefix, then quiet", "\033[[", kNoMore, kOtherKey, 3},
    {"modifyOtherKeys so far", "\033[27;5;1", kMay, kNeedMore, 0},

    // UTF-8 typed characters.
    {"e acute", "\303\251", kMay, 0x82, 2},
    {"n tilde", "\303\261", kMay, 0xA4, 2},
    {"one half", "\302\275", kMay, 0xAB, 2},
    {"pound", "\302\243", kMay, 0x9C, 2},
    {"box cross", "\342\224\274", kMay, 0xC5, 3},
    {"euro has no code page 437 form", "\342\202\254", kMay, kOtherKey, 3},
    {"emoji has no code page 437 form", "\360\237\230\200", kMay, kOtherKey, 4},
    {"smiley is only a control position", "\342\230\272", kMay, kOtherKey, 3},
    {"section sign is only a control position", "\302\247", kMay, kOtherKey, 2},
    {"first byte so far", "\303", kMay, kNeedMore, 0},
    {"first byte, then quiet", "\303", kNoMore, kOtherKey, 1},
    {"two of three bytes so far", "\342\202", kMay, kNeedMore, 0},
    {"stray continuation bytes", "\200\200a", kMay, kOtherKey, 2},
    {"bad continuation", "\303(", kMay, kOtherKey, 1},
    {"overlong form", "\340\200\200", kMay, kOtherKey, 1},
    {"impossible byte", "\377", kMay, kOtherKey, 1},

    // Two keys in one buffer: only the first is taken.
    {"sequence then letter", "\033[Aa", kMay, kUp, 3},
    {"two letters", "ab", kMay, 'a', 1},
    {"CR then LF", "\r\n", kMay, kEnter, 1},
    {"two Ctrl keys", "\033[5;5~\033[6;5~", kMay, kCtrlPgUp, 6},
    {"character then ESC", "\303\251\033", kMay, 0x82, 2},
    {"SS3 then ESC", "\033OP\033", kMay, kF1, 3},
};

// The expectations do not stop the loop, so one run reports every failing row, and c.what tells
// which row it was.
TEST(KeyDecode, Table) {
  for (const Case& c : kCases) {
    const DecodeResult r = decode_key(c.bytes, c.more);
    // The empty string comes this way even with kNoMore, since without bytes there is no key to
    // settle on.
    if (c.key == kNeedMore) {
      EXPECT_TRUE(r.needs_more()) << c.what << ": got key " << r.key;
    } else {
      // Equality covers key and consumed together, so the right key with the wrong length fails
      // too. The parentheses around the braced result are needed: without them the macro would
      // split its arguments at the comma inside the braces.
      EXPECT_EQ(r, (DecodeResult{c.key, c.consumed}))
          << c.what << ": got key " << r.key << " taking " << r.consumed;
    }
  }
}

// Splits a whole buffer into keys the way an input loop would: decode the front, drop what was
// consumed, repeat. The string is passed by value because it is used up here.
std::vector<int> decode_all(const KeyDecoder& decoder, std::string bytes) {
  std::vector<int> keys;
  while (!bytes.empty()) {
    // kNoMore is what lets the loop end: with it every non-empty buffer gives a key that takes at
    // least one byte. Under kMayFollow a trailing ESC would consume 0, nothing would be erased and
    // the loop would not finish. Sequences inside the buffer are still read whole, as their
    // remaining bytes are already there.
    const DecodeResult r = decoder.decode(bytes, MoreBytes::kNoMore);
    keys.push_back(r.key);
    bytes.erase(0, r.consumed);
  }
  return keys;
}

TEST(KeyDecode, StreamOfKeys) {
  // Eight keys from 21 bytes. The kOtherKey is Shift-Up, ESC [ 1;2A, whose 6 bytes must go as one;
  // if any were left over, they would appear as stray characters before kCtrlPgDn.
  const std::vector<int> expected = {'A', 'b', kDown, 0x82, kEnter, kOtherKey, kCtrlPgDn, kEsc};
  EXPECT_EQ(decode_all(KeyDecoder(), "Ab\033[B\303\251\r\033[1;2A\033[6;5~\033"), expected);
}

// An added sequence is looked up only after the bytes have been split into a key, and it must
// equal that whole key. It can change what a key means but not where it ends.
TEST(KeyDecode, TerminalDescriptionComesFirst) {
  KeyDecoder decoder;
  decoder.add_sequence("\033[M", kF1);  // a console that sends its own F1
  decoder.add_sequence("\033A", kUp);   // a VT52-style cursor key
  // add_sequence drops anything shorter than two bytes or not starting with ESC, so Backspace
  // keeps its built-in meaning below.
  decoder.add_sequence("\b", kDel);     // single bytes are not taken
  decoder.add_sequence("\033[1", kF2);  // nor a part of a sequence
  // A vt100's F5 to F10, the application keypad's 4 5 6 , 7 8 elsewhere.
  const std::pair<const char*, int> vt100[] = {{"\033Ot", kF5}, {"\033Ou", kF6}, {"\033Ov", kF7},
                                               {"\033Ol", kF8}, {"\033Ow", kF9}, {"\033Ox", kF10}};
  for (const auto& [bytes, key] : vt100) decoder.add_sequence(bytes, key);
  EXPECT_EQ(decoder.decode("\033[M", kMay), (DecodeResult{kF1, 3}));
  EXPECT_EQ(decoder.decode("\033A", kMay), (DecodeResult{kUp, 2}));
  EXPECT_EQ(decoder.decode("\b", kMay), (DecodeResult{kBackspace, 1}));
  // Both the added ESC [ 1 and the real sequence mean kF2, so the key alone would prove nothing.
  // The length tells them apart: 5 is the whole ESC [ 12~, while a match on the added part would
  // take 3.
  EXPECT_EQ(decoder.decode("\033[12~", kMay), (DecodeResult{kF2, 5}));
  for (const auto& [bytes, key] : vt100) {
    // Printing from bytes + 1 leaves the ESC out of the failure message, where it could act on the
    // terminal showing it.
    EXPECT_EQ(decoder.decode(bytes, kMay), (DecodeResult{key, 3})) << bytes + 1;
    // The built-in rules read the same bytes as keypad characters, ESC O t as '4' for one, so the
    // function keys above can only come from the added sequences. decode_key has a decoder of its
    // own, which the additions here do not reach.
    EXPECT_NE(decode_key(bytes, kMay).key, key) << bytes + 1;
  }
  // Without the description the same three bytes are an unknown sequence, yet the length is still
  // 3.
  EXPECT_EQ(decode_key("\033[M", kMay), (DecodeResult{kOtherKey, 3}));
}

}  // namespace
}  // namespace platform
