/*
 * Makes a fresh, randomly named directory under the system temp directory for each test and
 * deletes it with all its contents on destruction. Two free helpers write and read whole files as
 * raw bytes.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

namespace varimux::testing {

// A fresh directory per test, removed with everything in it afterwards.
class TempDir {
  public:
    TempDir() {
        std::random_device seed;
        std::filesystem::path base = std::filesystem::temp_directory_path();
        // create_directory returns false when the name already exists, so the loop draws new
        // random numbers until it makes a directory of its own.
        do {
            root = base / ("varimux-core-" + std::to_string(seed()));
        } while (!std::filesystem::create_directory(root));
    }
    ~TempDir() {
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(root, ignored);
    }
    // Copying is deleted so that only one object removes the directory.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return root; }
    std::string file(std::string_view name) const { return (root / name).string(); }

  private:
    std::filesystem::path root;
};

inline void writeFile(const std::string& name, std::string_view bytes) {
    // Truncation replaces any old contents, and binary mode keeps CR bytes as written.
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    // A file that cannot be opened reads as an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace varimux::testing
