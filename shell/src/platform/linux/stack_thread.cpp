/*
 * Runs a callable on a pthread whose stack size the caller picks, and blocks until it ends. The
 * thread only borrows the job and the callable from the waiting caller.
 */
#include "platform/stack_thread.hpp"

#include <pthread.h>

namespace kov::shell::platform {
namespace {

struct ThreadJob {
    const std::function<void()>* work;
    bool threw = false;
};

void* run_job(void* argument) {
    auto* job = static_cast<ThreadJob*>(argument);
    try {
        (*job->work)();
    } catch (...) {
        // An exception leaving a thread's start function would terminate the process, so only a
        // flag crosses back.
        job->threw = true;
    }
    return nullptr;
}

}  // namespace

ThreadOutcome run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& work) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return ThreadOutcome::not_created;
    ThreadJob job{&work};
    pthread_t thread;
    const bool created = pthread_attr_setstacksize(&attributes, stack_bytes) == 0 &&
                         pthread_create(&thread, &attributes, run_job, &job) == 0;
    pthread_attr_destroy(&attributes);
    if (!created) return ThreadOutcome::not_created;
    // The join must precede reading threw, which the thread writes without a lock.
    if (pthread_join(thread, nullptr) != 0) return ThreadOutcome::failed;
    return job.threw ? ThreadOutcome::failed : ThreadOutcome::finished;
}

}  // namespace kov::shell::platform
