// What a dry run of an import shows of the cards it would add: the first ten, one line each,
// in the columns of the collection list with the first name beside the last, as they would be
// stored (a card without a record number shown with the one it would get).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace commands {

class ImportPreview {
 public:
  static constexpr size_t kShown = 10;
  // The card in CARDFILE's record buffer and the note, as checked; `numbered` when it names
  // its record number.
  void keep(bool numbered);
  // The cards kept, on standard output; those without a number get the next ones after
  // `highest`, in their order.
  void print(int64_t highest) const;
  size_t cards() const { return cards_; }

 private:
  struct Card {
    std::string record, note;
    bool numbered;
    int64_t unnumbered_before;  // the cards before it that name no record number
  };
  std::vector<Card> kept_;
  size_t cards_ = 0;
  int64_t unnumbered_ = 0;
};

}  // namespace commands
