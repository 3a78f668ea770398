#include "records/file_digest.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "tests/records/records_fixture.h"

namespace {

TEST(FileDigest, SizeAndSha256OfTheImage) {
  TempFolder folder;
  std::ofstream(folder / "abc.bin", std::ios::binary) << "abc";
  std::ofstream(folder / "empty.bin", std::ios::binary);
  const auto abc = records::DigestFile(folder / "abc.bin");
  ASSERT_TRUE(abc);
  EXPECT_EQ(abc->size, 3);
  EXPECT_EQ(abc->sha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  const auto empty = records::DigestFile(folder / "empty.bin");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->size, 0);
  EXPECT_EQ(empty->sha256, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_FALSE(records::DigestFile(folder / "missing.bin"));
  EXPECT_FALSE(records::DigestFile(folder.Path())) << "a folder";
  ASSERT_EQ(mkfifo((folder / "pipe.bin").c_str(), 0600), 0);
  EXPECT_FALSE(records::DigestFile(folder / "pipe.bin")) << "a named pipe, at once rather than waiting for a writer";
}

}  // namespace
