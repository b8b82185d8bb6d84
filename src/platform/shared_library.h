#pragma once

namespace varimux::platform {

// A library loaded while the program runs, for what only some runs use: the others never
// pay for finding, mapping and relocating it. Once loaded it stays to the end of the
// process, so what it gave out stays valid.
class SharedLibrary {
  public:
    // Not loaded when the system cannot find or load the library by that name.
    static SharedLibrary load(const char* name);

    explicit operator bool() const { return library != nullptr; }
    // The address of the library's function or object of that name; null when it has none.
    void* symbol(const char* name) const;

  private:
    void* library = nullptr;
};

}  // namespace varimux::platform
