// Undoing the last import: its cards, their notes and the lookup entries it added that no card
// uses any more, removed in one transaction across the files, unless a card of it was changed or
// removed since.
#pragma once

namespace commands {

// `hobbydex import --undo-last` in the current directory (the collection's); the exit status.
int undo_last_import();

}  // namespace commands
