// Test support for the crash and fault tests of an import's undo: the command line run in the
// test's own process (so that the test's VFS sees every write), with what it wrote, and a
// collection with an import of cards, a new team, checklists with number lists and wants in it.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace collection {

struct CommandRun {
  int status = -1;
  std::string out, err;
};

// `hobbydex ARGS...` run in this process in the current directory, its standard output and
// error kept.
CommandRun run_in_process(std::vector<std::string> args);

// Makes a collection in the current directory (empty) with an import of two cards.
void first_import();
// Then imports `cards` cards (a third of them of a new team) and `lists` checklists with three
// wants each from a JSON file: the import the tests undo.
void import_to_undo(int cards, int lists);

// The collection's files in the current directory (every regular file but the imported ones),
// and putting them back so.
std::map<std::string, std::string> collection_files_here();
void restore_collection_files(const std::map<std::string, std::string>& files);

}  // namespace collection
