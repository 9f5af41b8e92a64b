// A fixture with a fresh folder under /tmp, removed after each test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

class ScratchDirTest : public testing::Test {
 protected:
  void SetUp() override
  {
    char pattern[] = "/tmp/zm740-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  static void WriteFile(const std::filesystem::path &path, const std::string &bytes)
  {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string ReadText(const std::filesystem::path &path)
  {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static std::vector<uint8_t> ReadBytes(const std::filesystem::path &path)
  {
    const std::string text = ReadText(path);
    return std::vector<uint8_t>(text.begin(), text.end());
  }

  std::filesystem::path dir_;
};
