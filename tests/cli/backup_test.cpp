// hobbydex backup: the six files of a consistent copy, written whole or not at all, and a copy
// restored into an empty directory that holds every card.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

#include "fixture.h"
#include "run.h"

namespace {

namespace fs = std::filesystem;
using cli::CommandTest;

const std::vector<std::string> kCopiedFiles{"CARDCOMP.DAT", "CARDFILE.DAT", "CARDFILE.MEM",
                                            "CATEGORY.DAT", "GRADES.DAT",   "TEAMS.DAT",
                                            "WANTLIST.DAT", "WANTLIST.MEM", "WANTS.DAT"};

TEST_F(CommandTest, BackupCopiesTheDataAndNoteFilesAndARestoredCopyHoldsEveryCard) {
  fs::create_directory(base_ / "coll");
  cli::make_collection(base_ / "coll", cli::standard_lookups(), cli::varied_cards());
  cli::add_standard_checklists(base_ / "coll");
  const std::string exported = hobbydex({"export", "--format=json", "--directory=coll"}).out;

  const cli::Result r = hobbydex({"backup", "--output=copy", "--directory=coll"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(names_in(base_ / "copy"), kCopiedFiles);
  EXPECT_EQ(names_in(base_), (std::vector<std::string>{"coll", "copy"})) << "no temporary left";

  // Restoring: the nine files copied into an empty directory.
  fs::create_directory(base_ / "restored");
  for (const std::string& f : kCopiedFiles)
    fs::copy_file(base_ / "copy" / f, base_ / "restored" / f);
  EXPECT_EQ(hobbydex({"export", "--format=json", "--directory=restored"}).out, exported);
  EXPECT_EQ(cli::read_cards(base_ / "restored"), cli::read_cards(base_ / "coll"))
      << "the keys are rebuilt when the copy is opened";
}

TEST_F(CommandTest, BackupGoesIntoADatedDirectoryInsideTheCollectionByDefault) {
  fs::create_directory(base_ / "coll");
  cli::make_collection(base_ / "coll", cli::standard_lookups(), cli::varied_cards());
  cli::add_standard_checklists(base_ / "coll");
  const cli::Result r = hobbydex({"backup", "--directory=coll"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::regex_match(r.out, std::regex("BACKUP/\\d{4}-\\d\\d-\\d\\d-\\d{6}\n"))) << r.out;
  const fs::path made = base_ / "coll" / r.out.substr(0, r.out.size() - 1);
  EXPECT_EQ(names_in(made), kCopiedFiles);
  EXPECT_EQ(names_in(base_ / "coll" / "BACKUP").size(), 1u);
}

TEST_F(CommandTest, BackupRefusesWhatItCannotDoAndLeavesNothingBehind) {
  fs::create_directory(base_ / "empty");
  fs::create_directory(base_ / "coll");
  fs::create_directory(base_ / "taken");
  // The collection holds no cards but does exist, so the two --output cases are refused for their
  // destination and not for their source.
  cli::make_collection(base_ / "coll", cli::standard_lookups(), {});
  // Each case gives the arguments, the exit status and the error text. Status 1 goes with a
  // directory that cannot be used, 2 with a command line that cannot be understood.
  const cli::RefusedCase cases[] = {
      {{"backup", "--directory=empty"}, 1, "hobbydex: no collection in empty"},
      {{"backup", "--directory=missing"}, 1, "hobbydex: missing: No such file or directory"},
      {{"backup", "--output=taken", "--directory=coll"},
       1,
       "hobbydex: " + (base_ / "taken").string() + ": already exists"},
      {{"backup", "--output=no/such/dir", "--directory=coll"},
       1,
       "hobbydex: " + (base_ / "no/such/dir").string() + ": No such file or directory"},
      {{"backup", "coll"}, 2, "hobbydex: unexpected argument 'coll'"},
      {{"backup", "--output"}, 2, "hobbydex: unknown option or missing value '--output'"},
  };
  expect_refused(cases);
  EXPECT_TRUE(names_in(base_ / "empty").empty());
  EXPECT_TRUE(names_in(base_ / "taken").empty());
  EXPECT_EQ(names_in(base_), (std::vector<std::string>{"coll", "empty", "taken"}));
}

// A file with a damaged page is copied page for page, damage and all: the copy fails SQLite's
// integrity check and never becomes the backup. The command names the file and the check's
// finding; nothing is left at DEST, and nothing under its temporary name.
TEST_F(CommandTest, ABackupWhoseCopyFailsTheIntegrityCheckIsRefusedWithTheFileAndTheReason) {
  for (const char* file : {"CARDFILE.MEM", "CARDFILE.DAT", "TEAMS.DAT"}) {
    SCOPED_TRACE(file);
    fs::remove_all(base_ / "coll");
    fs::create_directory(base_ / "coll");
    cli::make_collection(base_ / "coll", cli::standard_lookups(), cli::varied_cards());
    {
      std::fstream f(base_ / "coll" / file, std::ios::in | std::ios::out | std::ios::binary);
      f.seekp(4096);  // page 2: the root of the file's first table
      const std::string zeros(4096, '\0');
      f.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
    }
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"backup", "--output=copy", "--directory=coll"},
          std::vector<std::string>{"backup", "--directory=coll"}}) {
      const cli::Result r = hobbydex(args);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "");
      const std::string told = "hobbydex: " + std::string(file) + " is damaged: Page 2: ";
      EXPECT_EQ(r.err.substr(0, told.size()), told) << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    EXPECT_EQ(names_in(base_), (std::vector<std::string>{"coll"})) << "no copy, no temporary";
    EXPECT_TRUE(!fs::exists(base_ / "coll" / "BACKUP") ||
                names_in(base_ / "coll" / "BACKUP").empty());
  }
}

// A backup killed at any moment leaves either no copy at DEST or a whole one.
TEST_F(CommandTest, ABackupKilledHalfwayNeverLooksLikeABackup) {
  fs::create_directory(base_ / "coll");
  cli::make_collection(base_ / "coll", cli::standard_lookups(), {});
  std::string csv =
      "RECORDNUMBER,CATEGORY,ISSUEYEAR,ISSUECOMPANY,CARDNUMBER,LASTNAME,FIRSTNAME,CARDTEAM,"
      "CARDGRADE,NOTES\r\n";
  for (int i = 1; i <= 5000; ++i)
    csv += std::to_string(i) + ",B,1987,TOPPERS," + std::to_string(i % 700) + ",NAME" +
           std::to_string(i * 7919 % 5000) + ",FIRST,CANYON HAWKS,MT,A NOTE OF CARD " +
           std::to_string(i) + "\r\n";
  cli::write_file(base_ / "cards.csv", csv);
  ASSERT_EQ(hobbydex({"import", "--directory=coll", "cards.csv"}).status, 0);
  const std::string whole = hobbydex({"export", "--directory=coll"}).out;

  // How long a whole backup takes here; the kills come at 24 moments from its start to well
  // past its end.
  const auto began = std::chrono::steady_clock::now();
  ASSERT_EQ(hobbydex({"backup", "--output=timed", "--directory=coll"}).status, 0);
  const auto took = std::chrono::steady_clock::now() - began;
  int whole_copies = 0;
  for (int trial = 0; trial < 24; ++trial) {
    const std::string dest = "copy" + std::to_string(trial);
    const pid_t pid = cli::start({"backup", "--output=" + dest, "--directory=coll"}, base_);
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(took * trial / 16);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    if (!fs::exists(base_ / dest)) continue;
    ++whole_copies;
    EXPECT_EQ(names_in(base_ / dest), kCopiedFiles) << dest;
    fs::create_directory(base_ / "restored");
    for (const std::string& f : kCopiedFiles)
      fs::copy_file(base_ / dest / f, base_ / "restored" / f);
    EXPECT_EQ(hobbydex({"export", "--directory=restored"}).out, whole) << dest;
    fs::remove_all(base_ / "restored");
  }
  // The first kills came before anything could be copied.
  EXPECT_LT(whole_copies, 24);
}

}  // namespace
