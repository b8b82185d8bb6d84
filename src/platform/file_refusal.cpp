/*
 * Gives FileRefusal its own error category, so a refusal travels in a std::error_code beside the
 * system's errors and prints its own message.
 */
#include <string>

#include "platform/files.h"

namespace varimux::platform {

namespace {

class FileRefusalCategory : public std::error_category {
  public:
    const char* name() const noexcept override { return "varimux file"; }
    std::string message(int value) const override {
        switch (static_cast<FileRefusal>(value)) {
            case FileRefusal::notRegularFile:
                return "Not a regular file";
            case FileRefusal::sameFile:
                return "Source and destination are the same file";
            case FileRefusal::heldByAnotherWriter:
                return "The file is held open for writing by another program";
        }
        // A value outside FileRefusal, such as 0, still gets a message.
        return "Unknown reason";
    }
};

}  // namespace

std::error_code make_error_code(FileRefusal refusal) {
    // One category object for the whole program, since error codes compare categories by address.
    static const FileRefusalCategory category;
    return {static_cast<int>(refusal), category};
}

}  // namespace varimux::platform
