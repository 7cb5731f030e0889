// The collection lock: two copies of the program started at once on one directory, a create
// that fails part way, and directory entries that have the name of one of the files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "platform/store/store.h"
#include "platform/ui/types.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

struct Row {
  String<8> name;
};
using Note = String<8>;

const FileSpec kBox{"BOX",
                    sizeof(Row),
                    {{"NAME", 0, 8, FieldKind::Text}},
                    {{"BYNAME", {0}, true}, {"ONLY", {0}, false}},
                    sizeof(Note)};
// Another logical file of the same collection.
const FileSpec kLid{"LID", sizeof(Row), {{"NAME", 0, 8, FieldKind::Text}}, {{"BYNAME", {0}}}};

const char* const kBoxFiles[] = {"BOX.DAT", "BOX.K01", "BOX.K02", "BOX.MEM"};

std::string read_file(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every entry of the current directory: its size and a hash of its bytes, or "<dir>".
std::map<std::string, std::string> snapshot() {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(".")) {
    const std::string bytes = read_file(e.path());
    out[e.path().filename()] = e.is_directory()
                                   ? "<dir>"
                                   : std::to_string(bytes.size()) + " bytes, hash " +
                                         std::to_string(std::hash<std::string>{}(bytes));
  }
  return out;
}

// Runs `body` in a child process; what it returned, or -1 when it did not end normally.
int in_child(const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid == 0) _exit(body() & 0xFF);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What the program does at start with one file: open, and create when it is not found.
int start(const FileSpec& spec) {
  Row r;
  Note n;
  IndexedFile file(spec, &r, &n);
  file.open();
  if (error_code() == StoreError::kFileNotFound) file.create();
  return error_code();
}

// A pipe pair that holds a child at the hook's step until the parent lets it go.
int reached[2], go[2];
void hold_at_data_file_made(const char* step) {
  if (std::string(step) != "data file made") return;
  char c = 1;
  if (write(reached[1], &c, 1) != 1 || read(go[0], &c, 1) != 1) _exit(99);
}
void wait_for(int fd) {
  char c = 0;
  ASSERT_EQ(read(fd, &c, 1), 1);
}
void let_go() {
  char c = 1;
  ASSERT_EQ(write(go[1], &c, 1), 1);
}

class CollectionLock : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    std::string pattern = (fs::temp_directory_path() / "locktest.XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::current_path(dir_);
    ASSERT_EQ(pipe(reached), 0);
    ASSERT_EQ(pipe(go), 0);
  }
  void TearDown() override {
    set_store_step_hook(nullptr);
    for (int fd : {reached[0], reached[1], go[0], go[1]}) close(fd);
    fs::current_path(old_);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  // A first copy held inside its create, after its data file is made.
  pid_t first_copy_held_in_create(std::function<int()> after = [] { return 0; }) {
    const pid_t pid = fork();
    if (pid == 0) {
      set_store_step_hook(hold_at_data_file_made);
      Row r;
      Note n;
      IndexedFile file(kBox, &r, &n);
      file.open();
      if (error_code() == StoreError::kFileNotFound) file.create();
      if (error_code() != 0) _exit(100 + error_code());
      r.name = "KEPT";
      n = "NOTE";
      file.add();
      _exit(error_code() == 0 ? after() : 100 + error_code());
    }
    wait_for(reached[0]);
    return pid;
  }
  static int exit_code_of(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  fs::path old_, dir_;
};

TEST_F(CollectionLock, ASecondCopyStartedWhileTheFirstCreatesIsRefusedAndRemovesNothing) {
  // The second copy is the same file, or another file of the collection: both are kept out.
  for (const FileSpec* second : {&kBox, &kLid}) {
    SCOPED_TRACE(second->name);
    for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path());
    const pid_t first = first_copy_held_in_create();
    EXPECT_EQ(in_child([&] { return start(*second); }), StoreError::kFileInUse);
    EXPECT_TRUE(fs::exists("BOX.DAT"));
    EXPECT_FALSE(fs::exists("LID.DAT"));
    let_go();
    EXPECT_EQ(exit_code_of(first), 0);
    // The first copy's files are whole and hold what it saved.
    for (const char* name : kBoxFiles) EXPECT_TRUE(fs::is_regular_file(name)) << name;
    Row r;
    Note n;
    IndexedFile file(kBox, &r, &n);
    file.open();
    ASSERT_EQ(error_code(), 0) << error_text();
    file.set_start(0);
    file.read_next();
    ASSERT_EQ(error_code(), 0) << error_text();
    EXPECT_EQ(r.name.trimmed(), "KEPT");
    EXPECT_EQ(n.trimmed(), "NOTE");
  }
}

TEST_F(CollectionLock, WhileOneFileIsOpenNoOtherCopyCreatesAnyFileOfTheCollection) {
  Row r;
  Note n;
  IndexedFile box(kBox, &r, &n);
  box.create();
  ASSERT_EQ(error_code(), 0) << error_text();
  const auto before = snapshot();
  EXPECT_EQ(in_child([] { return start(kLid); }), StoreError::kFileInUse);
  EXPECT_EQ(in_child([] { return start(kBox); }), StoreError::kFileInUse);
  EXPECT_EQ(snapshot(), before);
  // Within the program, every file shares the lock.
  Row lr;
  IndexedFile lid(kLid, &lr);
  lid.create();
  EXPECT_EQ(error_code(), 0) << error_text();
}

TEST_F(CollectionLock, ACreateThatFailsRemovesOnlyWhatItMade) {
  // While the first copy is held, a file it did not make appears under one of its names.
  const pid_t first = first_copy_held_in_create();
  { std::ofstream("BOX.K02") << "someone else's bytes"; }
  let_go();
  EXPECT_EQ(exit_code_of(first), 100 + StoreError::kFileExists);
  const auto left = snapshot();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(read_file("BOX.K02"), "someone else's bytes");
}

struct InTheWay {
  const char* name;
  bool collection;  // the collection was made before the directory took the file's place
  const char* directory;
  const char* removed = nullptr;  // a file removed too, before the directory is met
};
void PrintTo(const InTheWay& c, std::ostream* os) {
  *os << c.name;
}

class DirectoryInTheWay : public CollectionLock, public ::testing::WithParamInterface<InTheWay> {};

TEST_P(DirectoryInTheWay, IsToldAsSuchAndNothingChanges) {
  if (GetParam().collection) {
    ASSERT_EQ(start(kBox), 0);
    fs::remove(GetParam().directory);
    if (GetParam().removed) fs::remove(GetParam().removed);
  }
  fs::create_directory(GetParam().directory);
  const auto before = snapshot();
  Row r;
  Note n;
  IndexedFile file(kBox, &r, &n);
  file.open();
  if (error_code() == StoreError::kFileNotFound) file.create();
  if (error_code() == StoreError::kRebuildKeys) file.rebuild_keys();
  EXPECT_EQ(error_code(), StoreError::kNotAFile);
  EXPECT_EQ(error_text(), "NOT A FILE");
  EXPECT_FALSE(file.is_open());
  EXPECT_EQ(snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Store, DirectoryInTheWay,
    ::testing::Values(InTheWay{"DataFileFirstStart", false, "BOX.DAT"},
                      InTheWay{"KeyFileFirstStart", false, "BOX.K02"},
                      InTheWay{"MemoFileFirstStart", false, "BOX.MEM"},
                      InTheWay{"DataFile", true, "BOX.DAT"}, InTheWay{"KeyFile", true, "BOX.K01"},
                      InTheWay{"KeyFileMetByTheRebuild", true, "BOX.K02", "BOX.K01"},
                      InTheWay{"MemoFile", true, "BOX.MEM"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform
