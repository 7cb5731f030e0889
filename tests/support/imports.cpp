/*
 * Runs the program's command line inside the test process and builds the collection that the undo
 * tests work on. The import helpers write an input file into the current directory, then pass its
 * name to run_in_process, which points descriptors 1 and 2 at files for the length of the command.
 * The snapshot and restore pair works on the same directory, so the current directory is state
 * that all of these share.
 */
#include "support/imports.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "commands/command_line.h"
#include "support/collection.h"

namespace collection {

namespace fs = std::filesystem;

namespace {

// Cards of the collection's team and a new one, checklists of their set and wants of each.
std::string import_json(int cards, int lists) {
  // A separator goes before every entry but the first, so a count of 0 still gives a valid empty
  // array. Team choice goes by i % 3: with 4 cards, cards 0 and 3 get NEW TEAM, cards 1 and 2 OLD
  // TEAM.
  std::string json = "{\"cards\": [\n";
  for (int i = 0; i < cards; ++i)
    json += std::string(i ? ",\n" : "") +
            R"( {"CATEGORY": "B", "ISSUEYEAR": 1987, "ISSUECOMPANY": "OLDCO", "CARDNUMBER": ")" +
            std::to_string(i) + R"(", "LASTNAME": "PLAYER)" + std::to_string(i) +
            R"(", "FIRSTNAME": "ANN", "CARDTEAM": ")" + (i % 3 ? "OLD TEAM" : "NEW TEAM") +
            R"(", "CARDGRADE": "EX", "NOTES": "NOTE )" + std::to_string(i) + "\"}";
  json += "],\n\"checklists\": [\n";
  for (int n = 1; n <= lists; ++n)
    json += std::string(n > 1 ? ",\n" : "") + R"( {"CHECKLISTNUMBER": )" + std::to_string(n) +
            R"(, "CHECKLISTNAME": "SET )" + std::to_string(n) +
            R"(", "CATEGORY": "B", "COMPANY": "OLDCO", "YEAR": 1987, "NUMBERLIST": "1-660, U)" +
            std::to_string(n) + "\"}";
  // Every checklist gets wants 100, 200 and 300, numbers inside its own 1-660 range.
  json += "],\n\"wants\": [\n";
  for (int n = 1; n <= lists; ++n)
    for (int w = 1; w <= 3; ++w)
      json += std::string(n > 1 || w > 1 ? ",\n" : "") + R"( {"CHECKLISTNUMBER": )" +
              std::to_string(n) + R"(, "CARDNUMBER": ")" + std::to_string(w * 100) +
              R"(", "PLAYER": "WANTED", "PRICE": 1.25})";
  return json + "]}\n";
}

const char* const kFirst =
    "CATEGORY,ISSUEYEAR,ISSUECOMPANY,CARDNUMBER,LASTNAME,FIRSTNAME,CARDTEAM,CARDGRADE,NOTES\n"
    "B,1950,OLDCO,1,FIRST,ANN,OLD TEAM,EX,KEPT\n"
    "B,1951,OLDCO,2,SECOND,BO,OLD TEAM,EX,\n";

// Both the snapshot and the restore use this test, so input files are neither saved nor deleted.
bool imported(const fs::path& p) {
  return p.extension() == ".json" || p.extension() == ".csv";
}

std::string read_and_remove(const char* name) {
  std::string bytes = read_file(name);
  fs::remove(name);
  return bytes;
}

}  // namespace

CommandRun run_in_process(std::vector<std::string> args) {
  // The program name must go in before the pointers are taken, since inserting moves the strings.
  args.insert(args.begin(), "hobbydex");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Text the test has already buffered must leave now, or it would end up in command.out.
  std::fflush(stdout);
  std::fflush(stderr);
  const int out = ::dup(1), err = ::dup(2);
  const int to_out = ::open("command.out", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int to_err = ::open("command.err", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ::dup2(to_out, 1);
  ::dup2(to_err, 2);
  ::close(to_out);
  ::close(to_err);
  CommandRun run;
  run.status = commands::run_command_line(static_cast<int>(args.size()), argv.data(), nullptr);
  // The command's buffered output has to reach the files before descriptors 1 and 2 are put back.
  std::fflush(stdout);
  std::fflush(stderr);
  ::dup2(out, 1);
  ::dup2(err, 2);
  ::close(out);
  ::close(err);
  // Removing both files keeps them out of a later collection_files_here().
  run.out = read_and_remove("command.out");
  run.err = read_and_remove("command.err");
  return run;
}

// ASSERT_EQ returns from this helper only; the calling test runs on after a failure.
void first_import() {
  write_file("first.csv", kFirst);
  const CommandRun r = run_in_process({"import", "--add-lookups", "first.csv"});
  ASSERT_EQ(r.status, 0) << r.err;
}

void import_to_undo(int cards, int lists) {
  write_file("in.json", import_json(cards, lists));
  const CommandRun r = run_in_process({"import", "--add-lookups", "in.json"});
  ASSERT_EQ(r.status, 0) << r.err;
}

std::map<std::string, std::string> collection_files_here() {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator("."))
    if (e.is_regular_file() && !imported(e.path()))
      files[e.path().filename()] = read_file(e.path().filename());
  return files;
}

void restore_collection_files(const std::map<std::string, std::string>& files) {
  // Deleting first matters: a file that appeared after the snapshot would otherwise survive the
  // restore.
  for (const auto& e : fs::directory_iterator("."))
    if (e.is_regular_file() && !imported(e.path())) fs::remove(e.path());
  for (const auto& [name, bytes] : files) write_file(name, bytes);
}

}  // namespace collection
