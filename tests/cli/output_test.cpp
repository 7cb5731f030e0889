// hobbydex export --output: what becomes of each kind of target. A file is replaced whole and
// keeps its mode, a file with more links is written in place, links are followed, devices and
// FIFOs are written as standard output is, and what cannot be written is refused untouched.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <functional>
#include <string>

#include "fixture.h"
#include "run.h"

namespace {

namespace fs = std::filesystem;
using cli::CommandTest;

// Decides three things below: whether files are given to another user, whether the export runs
// through setpriv, and whether the device rows run at all.
const bool kRoot = geteuid() == 0;
// Used as both user and group id. It has to stay equal to the ids written out in the setpriv
// prefix of export_to, or the files given away would not belong to the user the export runs as.
constexpr uid_t kNobody = 65534;
const std::string kOld = "old contents\n";

// Told by comparing the inode number at `path` before and after the export. A path that did not
// exist before counts as number 0, so a file made there is kNew.
enum class Inode { kSame, kNew };
// kThroughReader: a reader that opened the FIFO before the export got the export's bytes.
enum class Contents { kExport, kOld, kNotRead, kThroughReader };

// One row of the table below. Rows are initialized by position, so a field added or moved here
// shifts the values of each row; only `more` may be left out.
struct Target {
  const char* what;
  bool root_only;  // a device node, which only root may make
  // Without root this changes nothing: the tests' own user is then already bound by the permission
  // bits.
  bool as_nobody;  // run as an unprivileged user when the tests run as root
  std::function<void(const fs::path& dir)> make;
  std::string output;  // --output, from the starting directory
  int status;
  // Empty together with status 0 means that standard error must be empty, except where the export
  // itself goes there.
  std::string message;  // the first line on standard error; {dir} is the starting directory
  // What is found afterwards at `path`, not following a link.
  std::string path;
  fs::file_type type;
  int mode;  // permission bits, -1: not looked at
  Inode inode;
  Contents contents;
  // Anything more to look at: the directory, the command's result, the export's bytes.
  std::function<void(const fs::path&, const cli::Result&, const std::string&)> more = nullptr;
};

// The mode is set after the bytes are written, so that a read-only mode such as 0444 does not
// hinder the writing and the umask has no say in it.
void make_file(const fs::path& path, const std::string& bytes, mode_t mode) {
  cli::write_file(path, bytes);
  ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

// Makes `path` the unprivileged user's when the tests run as root.
void give_away(const fs::path& path) {
  if (kRoot) {
    // lchown changes a link itself and not what it points to.
    ASSERT_EQ(lchown(path.c_str(), kNobody, kNobody), 0) << path;
  }
}

// The result of lstat is not looked at: for a missing path the zeroed struct comes back, with
// st_ino 0. The table test relies on this for targets that are yet to be made.
struct stat lstat_of(const fs::path& path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  return st;
}

class OutputTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    // Fixes the modes expected below, whatever the caller's umask: a new file gets 0666 & ~022 =
    // 0644, a new directory 0777 & ~022 = 0755.
    umask(022);
    // Readable by the unprivileged user: the starting directory and the collection.
    ASSERT_EQ(chmod(base_.c_str(), 0755), 0);
    fs::create_directory(base_ / "coll");
    cli::make_collection(base_ / "coll", cli::standard_lookups(), cli::varied_cards());
    // The bytes on standard output are the reference for each other target, so no test spells out
    // the CSV. An empty reference would let a comparison with an empty file pass, hence the check
    // after it.
    csv_ = hobbydex({"export", "--directory=coll"}).out;
    ASSERT_NE(csv_, "");
  }
  // The export of the collection to `output`, started in `cwd`; as the unprivileged user when
  // asked and the tests run as root.
  cli::Result export_to(const std::string& output, const fs::path& cwd, bool as_nobody = false) {
    std::vector<std::string> prefix;
    // Without --clear-groups the export would keep root's supplementary groups, and a group
    // permission could let it write where the row expects a refusal.
    if (as_nobody && kRoot)
      prefix = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    // The collection is named by its absolute path because `cwd` is a different directory in the
    // table test, while `output` stays relative to `cwd`.
    return cli::run({"export", "--output=" + output, "--directory=" + (base_ / "coll").string()},
                    cwd, prefix);
  }
  std::string csv_;
};

// Each row gets a fresh directory: make() prepares the target, the inode is noted, the export
// runs, then status, message, type, mode, inode and contents are compared. The row's own checks
// come last, before the directory is removed.
TEST_F(OutputTest, EachKindOfTargetIsWrittenAsItCanBeOrRefusedUntouched) {
  const Target targets[] = {
      {"a new file", false, false, [](const fs::path&) {}, "out", 0, "", "out",
       fs::file_type::regular, 0644, Inode::kNew, Contents::kExport},
      {"a file of mode 0640 (as root: another user's)", false, false,
       [](const fs::path& d) {
         make_file(d / "out", kOld, 0640);
         // As root the file now belongs to someone other than the user running the export, so a
         // replacement that merely kept its creator's ids would show up in the check of owner and
         // group.
         give_away(d / "out");
       },
       "out", 0, "", "out", fs::file_type::regular, 0640, Inode::kNew, Contents::kExport,
       [](const fs::path& d, const cli::Result&, const std::string&) {
         const struct stat st = lstat_of(d / "out");
         EXPECT_EQ(st.st_uid, kRoot ? kNobody : geteuid());
         EXPECT_EQ(st.st_gid, kRoot ? kNobody : getegid());
       }},
      {"a file of mode 0600 with a second link", false, false,
       [](const fs::path& d) {
         make_file(d / "out", kOld, 0600);
         // Putting a new file in place of `out` would leave `other` with the old bytes. That is
         // why this row expects the same inode, and both names to show the export.
         fs::create_hard_link(d / "out", d / "other");
       },
       "out", 0, "", "out", fs::file_type::regular, 0600, Inode::kSame, Contents::kExport,
       [](const fs::path& d, const cli::Result&, const std::string& csv) {
         EXPECT_EQ(cli::read_file(d / "other"), csv);
         EXPECT_EQ(lstat_of(d / "out").st_nlink, 2u);
       }},
      {"a file of its own with mode 0444", false, true,
       [](const fs::path& d) {
         make_file(d / "out", kOld, 0444);
         // The directory belongs to the same user and is writable, so the file could be replaced
         // by a rename. The row expects its missing write permission to be respected nevertheless.
         give_away(d / "out");
       },
       "out", 1, "hobbydex: out: Permission denied", "out", fs::file_type::regular, 0444,
       Inode::kSame, Contents::kOld},
      {"a file it may write in a directory it may not", false, true,
       [](const fs::path& d) {
         fs::create_directory(d / "ro");
         make_file(d / "ro" / "out", kOld, 0644);
         give_away(d / "ro" / "out");
         give_away(d / "ro");
         // The directory loses its write permission last; without root, the file could not be made
         // in it afterwards.
         ASSERT_EQ(chmod((d / "ro").c_str(), 0555), 0);
       },
       "ro/out", 1, "hobbydex: ro/out: cannot make a temporary file in {dir}/ro: Permission denied",
       "ro/out", fs::file_type::regular, 0644, Inode::kSame, Contents::kOld},
      {"a new file in a directory it may not write", false, true,
       [](const fs::path& d) {
         fs::create_directory(d / "ro");
         give_away(d / "ro");
         ASSERT_EQ(chmod((d / "ro").c_str(), 0555), 0);
       },
       "ro/out", 1, "hobbydex: ro/out: Permission denied", "ro", fs::file_type::directory, 0555,
       Inode::kSame, Contents::kNotRead,
       [](const fs::path& d, const cli::Result&, const std::string&) {
         // The row looks at the directory because the target must not exist; that nothing was made
         // in it is checked here.
         EXPECT_TRUE(fs::is_empty(d / "ro"));
       }},
      {"a symlink to a file", false, false,
       [](const fs::path& d) {
         make_file(d / "target", kOld, 0640);
         // The link's text is relative to the directory it lies in. The row's path is `target`, so
         // the new inode is expected there while the link stays a link with the same text.
         fs::create_symlink("target", d / "out");
       },
       "out", 0, "", "target", fs::file_type::regular, 0640, Inode::kNew, Contents::kExport,
       [](const fs::path& d, const cli::Result&, const std::string&) {
         EXPECT_TRUE(fs::is_symlink(d / "out"));
         EXPECT_EQ(fs::read_symlink(d / "out"), "target");
       }},
      {"a dangling symlink", false, false,
       [](const fs::path& d) {
         // Only the last part of the link's path is missing; its directory has to exist for the
         // file to be made.
         fs::create_directory(d / "sub");
         fs::create_symlink("sub/made", d / "out");
       },
       "out", 0, "", "sub/made", fs::file_type::regular, 0644, Inode::kNew, Contents::kExport,
       [](const fs::path& d, const cli::Result&, const std::string&) {
         EXPECT_TRUE(fs::is_symlink(d / "out"));
       }},
      {"a directory", false, false, [](const fs::path& d) { fs::create_directory(d / "out"); },
       "out", 1, "hobbydex: out: is a directory", "out", fs::file_type::directory, 0755,
       Inode::kSame, Contents::kNotRead},
      {"the starting directory", false, false, [](const fs::path&) {}, ".", 1,
       "hobbydex: .: is a directory", ".", fs::file_type::directory, 0755, Inode::kSame,
       Contents::kNotRead},
      {"a socket", false, false,
       [](const fs::path& d) {
         const int s = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un a{};
         a.sun_family = AF_UNIX;
         // The struct is zeroed and the last byte is never copied to, so the path stays
         // null-terminated.
         std::strncpy(a.sun_path, (d / "out").c_str(), sizeof a.sun_path - 1);
         ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
         // Closing the descriptor leaves the socket's name in the directory, which is the target
         // wanted here.
         close(s);
       },
       "out", 1, "hobbydex: out: is a socket", "out", fs::file_type::socket, -1, Inode::kSame,
       Contents::kNotRead},
      {"a FIFO with a reader", false, false,
       [](const fs::path& d) { ASSERT_EQ(mkfifo((d / "out").c_str(), 0600), 0); }, "out", 0, "",
       "out", fs::file_type::fifo, 0600, Inode::kSame, Contents::kThroughReader},
      {"a character device (a copy of /dev/null)", true, false,
       [](const fs::path& d) {
         ASSERT_EQ(mknod((d / "out").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
         // mknod applies the umask, which makes 0666 into 0644; this sets the bits the row
         // expects.
         ASSERT_EQ(chmod((d / "out").c_str(), 0666), 0);
       },
       "out", 0, "", "out", fs::file_type::character, 0666, Inode::kSame, Contents::kNotRead,
       [](const fs::path& d, const cli::Result&, const std::string&) {
         // The same device number shows that the node was written through and not replaced by a
         // file.
         EXPECT_EQ(lstat_of(d / "out").st_rdev, makedev(1, 3));
       }},
      {"a block device", true, false,
       [](const fs::path& d) {
         ASSERT_EQ(mknod((d / "out").c_str(), S_IFBLK | 0600, makedev(7, 0)), 0);
       },
       "out", 1, "hobbydex: out: is a block device", "out", fs::file_type::block, 0600,
       Inode::kSame, Contents::kNotRead},
      {"-", false, false, [](const fs::path&) {}, "-", 0, "", ".", fs::file_type::directory, -1,
       Inode::kSame, Contents::kNotRead,
       [](const fs::path& d, const cli::Result& r, const std::string& csv) {
         EXPECT_EQ(r.out, csv);
         // "-" must not be taken for a file name.
         EXPECT_FALSE(fs::exists(d / "-"));
       }},
      {"/dev/stdout", false, false, [](const fs::path&) {}, "/dev/stdout", 0, "", "/dev/stdout",
       fs::file_type::symlink, -1, Inode::kSame, Contents::kNotRead,
       [](const fs::path&, const cli::Result& r, const std::string& csv) {
         EXPECT_EQ(r.out, csv);
       }},
      {"/dev/fd/2", false, false, [](const fs::path&) {}, "/dev/fd/2", 0, "", "/dev/fd",
       fs::file_type::symlink, -1, Inode::kSame, Contents::kNotRead,
       [](const fs::path&, const cli::Result& r, const std::string& csv) {
         EXPECT_EQ(r.err, csv);
         EXPECT_EQ(r.out, "");
       }},
      {"a symlink to /dev/stdout", false, false,
       [](const fs::path& d) { fs::create_symlink("/dev/stdout", d / "out"); }, "out", 0, "", "out",
       fs::file_type::symlink, -1, Inode::kSame, Contents::kNotRead,
       [](const fs::path&, const cli::Result& r, const std::string& csv) {
         EXPECT_EQ(r.out, csv);
       }},
  };
  for (const Target& t : targets) {
    if (t.root_only && !kRoot) continue;
    SCOPED_TRACE(t.what);
    const fs::path dir = base_ / "case";
    fs::create_directory(dir);
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    give_away(dir);
    t.make(dir);
    const fs::path path = t.path[0] == '/' ? fs::path(t.path) : dir / t.path;
    // Must come after make() and before the export. It is 0 where nothing exists yet.
    const ino_t before = lstat_of(path).st_ino;
    // The reader is there before the export opens the FIFO; the whole export fits in its buffer.
    const int reader = t.contents == Contents::kThroughReader
                           ? open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)
                           : -1;

    const cli::Result r = export_to(t.output, dir, t.as_nobody);
    EXPECT_EQ(r.status, t.status) << r.err;
    std::string message = t.message;
    // The path is expected with its symlinks resolved, as the temporary directory may itself be
    // reached through one. 5 is the length of "{dir}".
    if (const size_t at = message.find("{dir}"); at != std::string::npos)
      message.replace(at, 5, fs::canonical(dir).string());
    if (t.status != 0 || !message.empty()) {
      EXPECT_EQ(r.err.substr(0, r.err.find('\n')), message);
    } else if (t.output != "/dev/fd/2") {
      // For /dev/fd/2 standard error holds the export, which the row compares itself.
      EXPECT_EQ(r.err, "");
    }

    const struct stat st = lstat_of(path);
    EXPECT_EQ(fs::symlink_status(path).type(), t.type);
    if (t.mode >= 0) {
      // The mask takes in the set-id and sticky bits too, so these must be absent.
      EXPECT_EQ(st.st_mode & 07777, static_cast<mode_t>(t.mode));
    }
    if (t.inode == Inode::kSame) {
      EXPECT_EQ(st.st_ino, before);
    } else {
      EXPECT_NE(st.st_ino, before);
    }
    if (t.contents == Contents::kThroughReader) {
      std::string got;
      char buf[4096];
      // The export has ended and no writer is left, so the read after the last byte returns 0 and
      // the loop stops. With a writer still there, this non-blocking descriptor would give -1
      // instead.
      for (ssize_t n; (n = read(reader, buf, sizeof buf)) > 0;)
        got.append(buf, static_cast<size_t>(n));
      close(reader);
      EXPECT_EQ(got, csv_);
    } else if (t.contents != Contents::kNotRead) {
      EXPECT_EQ(cli::read_file(path), t.contents == Contents::kExport ? csv_ : kOld);
    }
    if (t.more) t.more(dir, r, csv_);
    // No temporary file is left beside the target.
    for (const auto& e : fs::recursive_directory_iterator(dir))
      EXPECT_EQ(e.path().filename().string().find(".partial-"), std::string::npos) << e.path();

    // Without root, remove_all could not delete a file inside a directory that lacks write
    // permission.
    if (fs::exists(dir / "ro")) chmod((dir / "ro").c_str(), 0755);
    fs::remove_all(dir);
  }
}

// An export that fails (here at the file-size limit) leaves the file as it was, also one with
// more than one link, whose complete copy is made first.
TEST_F(OutputTest, AFailedExportLeavesTheFileAsItWas) {
  make_file(base_ / "out", kOld, 0644);
  make_file(base_ / "linked", kOld, 0600);
  fs::create_hard_link(base_ / "linked", base_ / "other");
  const struct {
    const char* output;
    const char* message;
  } cases[] = {
      {"out", "hobbydex: out: File too large"},
      {"linked", "hobbydex: linked: cannot write its temporary file: File too large"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    const ino_t before = lstat_of(base_ / c.output).st_ino;
    // Half the export's size makes a write fail partway. The limit also holds for the file that
    // catches standard error, so half the export must be longer than the message. Death by the
    // limit's signal would give status -1, not the 1 expected.
    const cli::Result r =
        cli::run({"export", std::string("--output=") + c.output, "--directory=coll"}, base_,
                 {"/usr/bin/prlimit", "--fsize=" + std::to_string(csv_.size() / 2)});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string(c.message) + "\n");
    EXPECT_EQ(cli::read_file(base_ / c.output), kOld);
    EXPECT_EQ(lstat_of(base_ / c.output).st_ino, before);
  }
  // The full listing shows that no temporary file stays behind under any name not beginning with a
  // dot.
  EXPECT_EQ(names_in(base_), (std::vector<std::string>{"coll", "linked", "other", "out"}));
}

TEST_F(OutputTest, AKilledExportsTemporaryFileIsRemovedByALaterExportOnceADayOld) {
  make_file(base_ / "out", kOld, 0644);
  make_file(base_ / "out.partial-AAAAAA", "half", 0600);    // two days old
  make_file(base_ / "out.partial-BBBBBB", "half", 0600);    // an hour old: maybe still written
  make_file(base_ / "other.partial-CCCCCC", "half", 0600);  // another file's, two days old
  const auto set_age = [&](const char* name, time_t seconds) {
    // The first entry is the access time, the second the modification time; both are set back.
    const timespec times[2] = {{std::time(nullptr) - seconds, 0},
                               {std::time(nullptr) - seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (base_ / name).c_str(), times, 0), 0);
  };
  // 2 * 86400 = 172800 seconds is past the limit of a day, the 3600 of the next file is not. The
  // third is old enough but belongs to another target's name, so it must stay.
  set_age("out.partial-AAAAAA", 2 * 86400);
  set_age("out.partial-BBBBBB", 3600);
  set_age("other.partial-CCCCCC", 2 * 86400);
  const cli::Result r = export_to("out", base_);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(cli::read_file(base_ / "out"), csv_);
  EXPECT_FALSE(fs::exists(base_ / "out.partial-AAAAAA"));
  EXPECT_TRUE(fs::exists(base_ / "out.partial-BBBBBB"));
  EXPECT_TRUE(fs::exists(base_ / "other.partial-CCCCCC"));
}

}  // namespace
