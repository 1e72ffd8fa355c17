// A folder of its own for each test, and whole files read and written: the
// setting of every test that writes files.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

namespace mirelle::testing {

inline long ProcessId() {
#ifdef _WIN32
  return long(_getpid());
#else
  return long(getpid());
#endif
}

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::filesystem::path& path,
                       const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             std::streamsize(bytes.size()));
}

inline void WriteText(const std::filesystem::path& path,
                      const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The names in `folder`, sorted.
inline std::vector<std::string> Names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

inline size_t Entries(const std::filesystem::path& folder) {
  return size_t(std::distance(std::filesystem::directory_iterator(folder),
                              std::filesystem::directory_iterator()));
}

// <temporary folder>/<prefix>-<process>-<test>, empty when made and removed
// with this object. The process is in the name because the test programs of
// other builds may run the same test at the same time.
class TestFolder {
 public:
  explicit TestFolder(const std::string& prefix)
      : root_(
            std::filesystem::temp_directory_path() /
            (prefix + "-" + std::to_string(ProcessId()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
  }
  ~TestFolder() {
    // What cannot be removed (on Windows: a file still open) fails the test.
    std::error_code error;
    std::filesystem::remove_all(root_, error);
    EXPECT_FALSE(error) << "cannot remove " << root_ << ": " << error.message();
  }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  const std::filesystem::path& Root() const { return root_; }
  // Names are UTF-8 on every system (on Windows a narrow path would be
  // taken in the ANSI code page).
  std::string Path(const std::string& name) const {
    return (root_ / std::filesystem::u8path(name)).u8string();
  }

 private:
  std::filesystem::path root_;
};

// A fixture whose tests each have a TestFolder: folder_, Path(name), and
// the names in the folder.
class FolderTest : public ::testing::Test {
 protected:
  explicit FolderTest(const std::string& prefix)
      : folderOwner_(prefix), folder_(folderOwner_.Root()) {}

  std::string Path(const std::string& name) const {
    return folderOwner_.Path(name);
  }
  // `bytes` as the file `name` of the folder; its path.
  std::string Write(const std::string& name,
                    const std::vector<uint8_t>& bytes) const {
    WriteBytes(folder_ / name, bytes);
    return Path(name);
  }
  std::vector<std::string> Names() const { return Names(folder_); }
  size_t Entries() const { return Entries(folder_); }
  static std::vector<std::string> Names(const std::filesystem::path& folder) {
    return mirelle::testing::Names(folder);
  }
  static size_t Entries(const std::filesystem::path& folder) {
    return mirelle::testing::Entries(folder);
  }

 private:
  const TestFolder folderOwner_;

 protected:
  const std::filesystem::path folder_;
};

}  // namespace mirelle::testing
