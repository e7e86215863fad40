#pragma once

#include <cstddef>
#include <functional>

namespace kov::shell::platform {

// How a piece of work run on its own thread ended.
enum class ThreadOutcome {
    finished,     // the work returned normally
    not_created,  // no thread with the requested stack could be created
    failed,       // the work ended by throwing
};

// Runs work on a new thread with the given stack size and waits for it.
ThreadOutcome run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& work);

}  // namespace kov::shell::platform
