// hobbydex backup: the six files of a consistent copy, written whole or not at all, and a copy
// restored into an empty directory that holds every card.
#include <regex>
#include <string>

#include "fixture.h"
#include "run.h"

namespace {

namespace fs = std::filesystem;
using cli::CommandTest;

const std::vector<std::string> kSixFiles{"CARDCOMP.DAT", "CARDFILE.DAT", "CARDFILE.MEM",
                                         "CATEGORY.DAT", "GRADES.DAT",   "TEAMS.DAT"};

TEST_F(CommandTest, BackupCopiesTheDataAndNoteFilesAndARestoredCopyHoldsEveryCard) {
  fs::create_directory(base_ / "coll");
  cli::make_collection(base_ / "coll", cli::standard_lookups(), cli::varied_cards());
  const std::string exported = hobbydex({"export", "--format=json", "--directory=coll"}).out;

  const cli::Result r = hobbydex({"backup", "--output=copy", "--directory=coll"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(names_in(base_ / "copy"), kSixFiles);
  EXPECT_EQ(names_in(base_), (std::vector<std::string>{"coll", "copy"})) << "no temporary left";

  // Restoring: the six files copied into an empty directory.
  fs::create_directory(base_ / "restored");
  for (const std::string& f : kSixFiles) fs::copy_file(base_ / "copy" / f, base_ / "restored" / f);
  EXPECT_EQ(hobbydex({"export", "--format=json", "--directory=restored"}).out, exported);
  EXPECT_EQ(cli::read_cards(base_ / "restored"), cli::read_cards(base_ / "coll"))
      << "the keys are rebuilt when the copy is opened";
}

TEST_F(CommandTest, BackupGoesIntoADatedDirectoryInsideTheCollectionByDefault) {
  fs::create_directory(base_ / "coll");
  cli::make_collection(base_ / "coll", cli::standard_lookups(), cli::varied_cards());
  const cli::Result r = hobbydex({"backup", "--directory=coll"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::regex_match(r.out, std::regex("BACKUP/\\d{4}-\\d\\d-\\d\\d-\\d{6}\n"))) << r.out;
  const fs::path made = base_ / "coll" / r.out.substr(0, r.out.size() - 1);
  EXPECT_EQ(names_in(made), kSixFiles);
  EXPECT_EQ(names_in(base_ / "coll" / "BACKUP").size(), 1u);
}

struct RefusedCase {
  std::vector<std::string> args;
  int status;
  std::string message;
};

TEST_F(CommandTest, BackupRefusesWhatItCannotDoAndLeavesNothingBehind) {
  fs::create_directory(base_ / "empty");
  fs::create_directory(base_ / "coll");
  fs::create_directory(base_ / "taken");
  cli::make_collection(base_ / "coll", cli::standard_lookups(), {});
  const RefusedCase cases[] = {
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
  for (const RefusedCase& c : cases) {
    const cli::Result r = hobbydex(c.args);
    EXPECT_EQ(r.status, c.status) << c.args.back();
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.message);
    EXPECT_EQ(r.out, "");
  }
  EXPECT_TRUE(names_in(base_ / "empty").empty());
  EXPECT_TRUE(names_in(base_ / "taken").empty());
  EXPECT_EQ(names_in(base_), (std::vector<std::string>{"coll", "empty", "taken"}));
}

}  // namespace
