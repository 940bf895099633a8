// SHA-256 of files against the FIPS 180-2 test vectors, the long one across
// the reader's buffer boundaries.

#include "records/file_hash.h"
#include "records_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace korvalix;
using namespace korvalix::test;

TEST(FileHash, Fips180Vectors)
{
    QTemporaryDir dir;
    const struct {
        std::string content;
        const char* sha256;
    } cases[]{
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString::number(n++));
        WriteAll(path, c.content);
        EXPECT_EQ(FileSha256(path.toStdString()), c.sha256) << c.content.size();
    }
}

TEST(FileHash, NothingForAFolderOrAMissingFile)
{
    QTemporaryDir dir;
    std::string sha256 = "left over";
    const Status folder = HashFile(dir.path().toStdString(), sha256);
    EXPECT_EQ(folder.failure(), Failure::NoInput);
    EXPECT_EQ(folder.reason(), "not a regular file");
    EXPECT_EQ(sha256, "");
    const Status missing = HashFile(dir.filePath("missing").toStdString(), sha256);
    EXPECT_EQ(missing.failure(), Failure::NoInput);
    EXPECT_FALSE(missing.reason().empty());
    EXPECT_EQ(FileSha256(dir.filePath("missing").toStdString()), "");
}

// A file up to the limit is hashed whole; one byte more and it gets no hash at
// all, never the hash of its first part (sparse files of zero bytes).
TEST(FileHash, AFileLongerThanTheLimitGetsNoHash)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("zeros").toStdString();
    WriteAll(QString::fromStdString(path), "");
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(kLargestHashedFile)), 0);
    EXPECT_EQ(FileSha256(path), "a6d72ac7690f53be6ae46ba88506bd97302a093f7108472bd9efc3cefda06484");
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(kLargestHashedFile + 1)), 0);
    std::string sha256;
    const Status tooLong = HashFile(path, sha256);
    EXPECT_EQ(tooLong.failure(), Failure::BadData);
    EXPECT_EQ(tooLong.reason(), "longer than 256 MiB, not hashed");
    EXPECT_EQ(sha256, "");
    EXPECT_EQ(FileSha256(path), "");
}
