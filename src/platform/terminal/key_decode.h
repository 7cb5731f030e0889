// Terminal bytes to the program's key codes (keys.h).
//
// Decoding is a pure function of the bytes received so far and of whether more bytes may still
// arrive for them (the terminal sends a key's bytes together; once kEscTimeout has passed
// since the last byte, nothing more belongs to the key being decoded). It knows the sequences
// xterm, tmux, rxvt and the Linux console send, xterm's modifyOtherKeys forms
// (CSI 27 ; mod ; code ~) and the kitty keyboard protocol (CSI code ; mod u), and it can be
// given the sequences a terminfo entry lists, which then come before the built-in meaning of
// the same bytes. The substitutes for keys a plain terminal cannot send hold everywhere:
// Ctrl-Q is Ctrl-Esc, Ctrl-J is Ctrl-Enter, Ctrl-Home and Ctrl-T are Ctrl-PgUp, Ctrl-End and
// Ctrl-E are Ctrl-PgDn. Ctrl-C comes as kCtrlC in every form.
//
// A sequence is always taken whole: an unknown or modified key the program has no code for
// comes back as one kOtherKey, never as stray characters.
#pragma once

#include <chrono>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A lone ESC is the Esc key when no further byte follows within this time.
constexpr std::chrono::milliseconds kEscTimeout{25};

// Whether the bytes given are all there is for now.
enum class MoreBytes {
  kMayFollow,  // the last byte arrived less than kEscTimeout ago
  kNoMore,     // the terminal has been quiet for kEscTimeout
};

struct DecodeResult {
  int key = 0;          // a key code; kNoKey when more bytes are needed
  size_t consumed = 0;  // bytes the key took from the front; 0 when more bytes are needed
  bool needs_more() const { return consumed == 0; }
  friend bool operator==(const DecodeResult&, const DecodeResult&) = default;
};

// A terminfo capability naming a key, and the program's code for it.
struct TerminfoKey {
  const char* capability;  // e.g. "kcuu1", "kf1", "kPRV5"
  int key;
};
// The key capabilities worth asking the terminfo entry for.
std::span<const TerminfoKey> terminfo_keys();

class KeyDecoder {
 public:
  // Gives `key` to a sequence the terminal description lists. The description's meaning comes
  // first (a vt100's F5 is ESC O t, elsewhere the keypad's 4), but it never changes how bytes
  // are split into keys. Sequences that do not start with ESC are ignored.
  void add_sequence(std::string_view bytes, int key);

  // The first key in `pending`. With MoreBytes::kMayFollow an incomplete sequence (a lone ESC
  // included) asks for more bytes; with kNoMore it is taken as it stands.
  DecodeResult decode(std::string_view pending, MoreBytes more) const;

 private:
  std::vector<std::pair<std::string, int>> extra_;
};

// decode() of a decoder with only the built-in rules.
DecodeResult decode_key(std::string_view pending, MoreBytes more);

}  // namespace platform
