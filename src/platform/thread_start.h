#pragma once

#include <new>
#include <system_error>
#include <thread>
#include <utility>

namespace varimux::platform {

// Starts a thread that runs body; the system's reason when it gives none (too many
// threads, too little memory for a stack), instead of an exception that would end the
// process without a word.
template <typename Body>
std::error_code startThread(std::thread& thread, Body&& body) {
    try {
        thread = std::thread(std::forward<Body>(body));
    } catch (const std::system_error& refused) {
        return refused.code();
    } catch (const std::bad_alloc&) {
        return std::make_error_code(std::errc::not_enough_memory);
    }
    return {};
}

}  // namespace varimux::platform
