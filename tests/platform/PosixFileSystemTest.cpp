#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "ScratchDir.h"
#include "platform/FileSystem.h"

namespace {

using PosixFileSystemTest = ScratchDirTest;

TEST_F(PosixFileSystemTest, OpenModesCreateEmptyOrRefuseAsNamed)
{
  FileSystem &files = HostFileSystem();
  const std::string absent = (dir_ / "absent.hex").string();
  FileError error;
  EXPECT_EQ(files.Open(absent, OpenMode::ReadWriteExisting, &error), nullptr);
  EXPECT_EQ(error.kind, FileErrorKind::NotFound);
  EXPECT_EQ(files.Open(absent, OpenMode::ReadExisting, &error), nullptr);

  ASSERT_NE(files.Open(absent, OpenMode::ReadOpenAlways), nullptr);
  EXPECT_EQ(ReadText(absent), "");  // created empty

  WriteFile(dir_ / "app.bin", "old contents");
  const std::string bin = (dir_ / "app.bin").string();
  EXPECT_EQ(files.Open(bin, OpenMode::ReadWriteCreateNew, &error), nullptr);
  EXPECT_EQ(error.kind, FileErrorKind::Exists);
  ASSERT_NE(files.Open(bin, OpenMode::ReadWriteCreateAlways, &error), nullptr);
  EXPECT_FALSE(error.failed());
  EXPECT_EQ(ReadText(bin), "");
}

TEST_F(PosixFileSystemTest, ReadAllGivesTheFirstBytesOrNothing)
{
  WriteFile(dir_ / "fw.hex", "0123456789");
  FilePtr file = HostFileSystem().Open((dir_ / "fw.hex").string(), OpenMode::ReadOpenAlways);
  ASSERT_NE(file, nullptr);
  const ByteBuffer head = file->ReadAll(4);
  ASSERT_TRUE(head);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(head.data()), 4), "0123");

  FilePtr again = HostFileSystem().Open((dir_ / "fw.hex").string(), OpenMode::ReadOpenAlways);
  EXPECT_FALSE(again->ReadAll(11)) << "a file shorter than asked gives nothing";
}

TEST_F(PosixFileSystemTest, BytesReadSurviveTheFileBeingShortened)
{
  const std::string text(256 * 1024, 'x');
  WriteFile(dir_ / "fw.hex", text);
  FilePtr file = HostFileSystem().Open((dir_ / "fw.hex").string(), OpenMode::ReadOpenAlways);
  ASSERT_NE(file, nullptr);
  const ByteBuffer bytes = file->ReadAll(text.size());
  ASSERT_TRUE(bytes);
  // Another program truncates the file while the reader still works on it.
  ASSERT_EQ(::truncate((dir_ / "fw.hex").c_str(), 0), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(bytes.data()), bytes.size()), text);
}

TEST_F(PosixFileSystemTest, OverwriteKeepsTheFileUntilItIsCutToWhatWasWritten)
{
  FileSystem &files = HostFileSystem();
  const std::string bin = (dir_ / "app.bin").string();
  WriteFile(bin, "old contents, longer than the new");
  FilePtr file = files.Open(bin, OpenMode::ReadWriteOverwrite);
  ASSERT_NE(file, nullptr);
  size_t done = 0;
  ASSERT_FALSE(file->Write("new", 3, done).failed());
  EXPECT_EQ(ReadText(bin), "new contents, longer than the new") << "written over, not emptied";
  ASSERT_FALSE(file->Truncate().failed());
  EXPECT_EQ(ReadText(bin), "new");
  ASSERT_FALSE(file->Write("er bytes", 8, done).failed());
  ASSERT_FALSE(file->Truncate().failed());
  EXPECT_EQ(ReadText(bin), "newer bytes") << "already as long: nothing cut";

  const std::string absent = (dir_ / "absent.bin").string();
  FilePtr created = files.Open(absent, OpenMode::ReadWriteOverwrite);
  ASSERT_NE(created, nullptr);
  EXPECT_FALSE(created->Truncate().failed());
  EXPECT_EQ(ReadText(absent), "");
}

// What each failure is called, in the C library's words, at the first look.
TEST_F(PosixFileSystemTest, FailuresSayWhyInTheSystemsWords)
{
  FileSystem &files = HostFileSystem();
  WriteFile(dir_ / "app.bin", "0123456789");
  const std::string bin = (dir_ / "app.bin").string();
  struct Case {
    std::string path;
    OpenMode mode;
    FileErrorKind kind;
    const char *text;
  };
  const Case cases[] = {
      {(dir_ / "absent.hex").string(), OpenMode::ReadExisting, FileErrorKind::NotFound, "No such file or directory"},
      {(dir_ / "none" / "x.bin").string(), OpenMode::ReadWriteOverwrite, FileErrorKind::NotFound,
       "No such file or directory"},
      {bin + "/x.hex", OpenMode::ReadExisting, FileErrorKind::NotDirectory, "Not a directory"},
      {bin, OpenMode::ReadWriteCreateNew, FileErrorKind::Exists, "File exists"},
      {(dir_ / std::string(300, 'n')).string(), OpenMode::ReadOpenAlways, FileErrorKind::BadName, "File name too long"},
  };
  for (const Case &c : cases) {
    FileError error;
    EXPECT_EQ(files.Open(c.path, c.mode, &error), nullptr) << c.path;
    EXPECT_EQ(error.kind, c.kind) << c.path;
    EXPECT_EQ(error.Text(), c.text) << c.path;
  }
  // A folder opens in no mode: reading it would fail only later.
  for (OpenMode mode : {OpenMode::ReadOpenAlways, OpenMode::ReadWriteCreateAlways, OpenMode::ReadWriteCreateNew,
                        OpenMode::ReadWriteExisting, OpenMode::ReadExisting, OpenMode::ReadWriteOverwrite}) {
    FileError error;
    EXPECT_EQ(files.Open(dir_.string(), mode, &error), nullptr) << int(mode);
    // A create-new finds the name taken first.
    const bool createNew = mode == OpenMode::ReadWriteCreateNew;
    EXPECT_EQ(error.kind, createNew ? FileErrorKind::Exists : FileErrorKind::IsDirectory) << int(mode);
    EXPECT_EQ(error.Text(), createNew ? "File exists" : "Is a directory") << int(mode);
  }
  // Root passes every permission check; anyone else is refused a file of mode 000.
  if (::geteuid() != 0) {
    std::filesystem::permissions(bin, std::filesystem::perms::none);
    FileError error;
    EXPECT_EQ(files.Open(bin, OpenMode::ReadExisting, &error), nullptr);
    EXPECT_EQ(error.kind, FileErrorKind::PermissionDenied);
    EXPECT_EQ(error.Text(), "Permission denied");
    std::filesystem::permissions(bin, std::filesystem::perms::owner_all);
  }
}

TEST_F(PosixFileSystemTest, ShortReadsAndFullDevicesSayWhy)
{
  WriteFile(dir_ / "fw.hex", "0123456789");
  FilePtr file = HostFileSystem().Open((dir_ / "fw.hex").string(), OpenMode::ReadExisting);
  ASSERT_NE(file, nullptr);
  FileError error;
  EXPECT_FALSE(file->ReadAll(11, &error));
  EXPECT_EQ(error.kind, FileErrorKind::ShortRead);
  EXPECT_EQ(error.Text(), "The file ended early");

  FilePtr full = HostFileSystem().Open("/dev/full", OpenMode::ReadWriteExisting);
  ASSERT_NE(full, nullptr);
  size_t done = 1;
  error = full->Write("x", 1, done);
  EXPECT_EQ(error.kind, FileErrorKind::WriteFailed);
  EXPECT_EQ(error.Text(), "No space left on device");
  EXPECT_EQ(done, 0u);
}

}  // namespace
