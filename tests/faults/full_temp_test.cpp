// A start that must rebuild a key file while the temporary directory is full: the sort of the
// key entries cannot write its temporary files. The stop box tells an error of the temporary
// files, not of the collection, and the bottom row names the directory and the system's
// reason; no file of the collection changes, and a start with room rebuilds the key.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "platform/store/store.h"
#include "platform/ui/headless.h"
#include "platform/ui/screen.h"
#include "support/collection.h"
#include "support/full_directory.h"

namespace {

namespace fs = std::filesystem;
using namespace collection;

TEST(FullTemporaryDirectory, TheStartTellsTheDirectoryAndItsReasonAndBlamesNoFile) {
  TestDirectory dir{"hobbydex-full-temp"};
  const FullDirectory full(fs::temp_directory_path() /
                           ("hobbydex-full-" + std::to_string(getpid())));
  if (!full.made()) GTEST_SKIP() << "a full file system needs root and a mount namespace";
  platform::HeadlessBackend screen;
  platform::set_backend(&screen);
  screen.close();  // a stop box ends the start instead of waiting for a key
  ASSERT_NO_FATAL_FAILURE(create_all());
  std::mt19937_64 rng(5);
  for (int i = 1; i <= 20; ++i) {
    SCF::RECORD = new_card(rng, i);
    CARDFILE.add();
    ASSERT_EQ(platform::error_code(), 0) << platform::error_text();
  }
  const Table cards = read_all(all_file_refs()[kCards]);
  close_all();
  fs::remove("CARDFILE.K06");
  const auto before = directory_files();

  setenv("TMPDIR", full.path().c_str(), 1);
  std::string refusal = "'Cannot Build CARDFILE.DAT - Error: TEMP ERROR'";
  refusal.resize(46, ' ');
  EXPECT_EQ(start_stops(screen), refusal);
  const platform::Grid shown = screen.shown();
  std::string bottom;
  for (const platform::Cell& c : shown[24]) bottom += static_cast<char>(c.ch);
  const std::string told =
      "TEMPORARY DIRECTORY " + full.path().string() + ": " + std::strerror(ENOSPC);
  EXPECT_EQ(bottom, std::string((80 - told.size()) / 2, ' ') + told +
                        std::string(80 - (80 - told.size()) / 2 - told.size(), ' '));
  close_all();
  unsetenv("TMPDIR");
  EXPECT_TRUE(directory_files() == before) << "the files changed: " << listing();

  EXPECT_EQ(start_stops(screen), "");
  expect_keys_agree(all_file_refs()[kCards], cards);
  close_all();
  platform::set_backend(nullptr);
}

}  // namespace
