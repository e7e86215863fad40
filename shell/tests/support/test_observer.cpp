/*
 * Prints a window's start-up marks and request URIs to stderr, one prefixed line per event.
 * observe_for_tests installs two captureless callbacks on the window, and the mark callback gets
 * its printed text from mark_name.
 */
#include "test_observer.hpp"

#include <chrono>
#include <cstdio>
#include <string>

namespace kov::shell {
namespace {

const char* mark_name(platform::StartupMark mark) {
    switch (mark) {
        case platform::StartupMark::window_mapped: return "window-mapped";
        case platform::StartupMark::web_process_ready: return "web-process-ready";
        case platform::StartupMark::page_committed: return "page-committed";
    }
    return "unknown";
}

}  // namespace

void observe_for_tests(platform::WebWindow& window) {
    window.set_observer(platform::WindowObserver{
        .on_startup_mark =
            [](platform::StartupMark mark) {
                const auto now = std::chrono::system_clock::now().time_since_epoch();
                const auto ms = std::chrono::duration<double, std::milli>(now).count();
                std::fprintf(stderr, "kov-desktop-test: mark %s %.1f\n", mark_name(mark), ms);
            },
        .on_request =
            [](std::string_view uri) {
                // The URI comes as a string_view, which need not end in a null byte, so its length
                // is passed as the precision.
                std::fprintf(stderr, "kov-desktop-test: request %.*s\n", static_cast<int>(uri.size()), uri.data());
            },
    });
}

}  // namespace kov::shell
