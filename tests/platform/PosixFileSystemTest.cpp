#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "ScratchDir.h"
#include "platform/FileSystem.h"

namespace {

using PosixFileSystemTest = ScratchDirTest;

TEST_F(PosixFileSystemTest, OpenModesCreateEmptyOrRefuseAsNamed) {
    FileSystem& files = HostFileSystem();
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

TEST_F(PosixFileSystemTest, ReadAllGivesTheFirstBytesOrNothing) {
    WriteFile(dir_ / "fw.hex", "0123456789");
    FilePtr file = HostFileSystem().Open((dir_ / "fw.hex").string(), OpenMode::ReadOpenAlways);
    ASSERT_NE(file, nullptr);
    const ByteBuffer head = file->ReadAll(4);
    ASSERT_TRUE(head);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(head.data()), 4), "0123");

    FilePtr again = HostFileSystem().Open((dir_ / "fw.hex").string(), OpenMode::ReadOpenAlways);
    EXPECT_FALSE(again->ReadAll(11)) << "a file shorter than asked gives nothing";
}

TEST_F(PosixFileSystemTest, BytesReadSurviveTheFileBeingShortened) {
    const std::string text(256 * 1024, 'x');
    WriteFile(dir_ / "fw.hex", text);
    FilePtr file = HostFileSystem().Open((dir_ / "fw.hex").string(), OpenMode::ReadOpenAlways);
    ASSERT_NE(file, nullptr);
    const ByteBuffer bytes = file->ReadAll(text.size());
    ASSERT_TRUE(bytes);
    // Another program truncates the file while the reader still works on it.
    ASSERT_EQ(::truncate((dir_ / "fw.hex").c_str(), 0), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()), text);
}

TEST_F(PosixFileSystemTest, OverwriteKeepsTheFileUntilItIsCutToWhatWasWritten) {
    FileSystem& files = HostFileSystem();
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

}  // namespace
