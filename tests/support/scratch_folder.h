/*
 * Gives each test a fresh, uniquely named folder under the system temp folder, created on
 * construction and removed with everything in it on destruction. file, write and read resolve
 * names inside that folder. writeFile and readFile move whole files as raw bytes.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

namespace varimux::testing {

inline void writeFile(const std::string& name, std::string_view bytes) {
    // trunc replaces any earlier contents. A failure to open or write is not reported.
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    // A file that is missing or cannot be opened reads as an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A fresh folder per test, removed with everything in it afterwards.
class ScratchFolder {
  public:
    ScratchFolder() {
        std::random_device seed;
        std::filesystem::path base = std::filesystem::temp_directory_path();
        // create_directory returns false when the name already exists, so the loop draws a new
        // random name until it makes a folder of its own.
        do {
            root = base / ("varimux-test-" + std::to_string(seed()));
        } while (!std::filesystem::create_directory(root));
    }
    ~ScratchFolder() {
        std::error_code ignored;
        // The error_code overload keeps the destructor from throwing when the removal fails.
        std::filesystem::remove_all(root, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return root; }
    std::string file(std::string_view name) const { return (root / name).string(); }
    // Returns the full path of the file it wrote, for passing on to the program under test.
    std::filesystem::path write(std::string_view name, std::string_view contents) const {
        writeFile(file(name), contents);
        return root / name;
    }
    std::string read(std::string_view name) const { return readFile(file(name)); }

  private:
    std::filesystem::path root;
};

}  // namespace varimux::testing
