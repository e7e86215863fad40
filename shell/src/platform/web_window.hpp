#pragma once

// The platform layer: what the shell needs from a native window toolkit and its
// system web view. Each operating system supplies one backend (platform/linux/
// today) that implements create_web_window; nothing above this header names a
// toolkit.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kov::shell::platform {

// A failure of the window toolkit or the web view; the shell treats it as fatal.
class PlatformError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Width and height in logical pixels.
struct Size {
    int width = 0;
    int height = 0;
};

// A place on the screen in logical pixels: the window frame's top-left corner.
struct Point {
    int x = 0;
    int y = 0;
};

// Where the window is and how big, as the person left it.
struct WindowPlacement {
    Size size;                      // the inner size when not maximised
    std::optional<Point> position;  // nothing: where the window manager puts it
    bool maximized = false;
};

// A notification of the desktop's own, shown outside the window.
struct SystemNotification {
    std::string title;
    std::string body;
    // Handed back to the notification handler when the person clicks it.
    std::string target;
};

// A custom origin such as kov://app whose requests the shell answers itself.
struct Origin {
    std::string scheme;
    std::string host;

    // "scheme://host", without a trailing slash.
    std::string url() const { return scheme + "://" + host; }
};

// How the one top-level window looks when it opens.
struct WindowOptions {
    // Names the application to the desktop (notifications, the window's class).
    std::string application_id;
    std::string title;
    // Size, and where to put the window and whether maximised.
    WindowPlacement placement;
    Size minimum_size;
    // The window icon as PNG bytes.
    std::span<const std::uint8_t> icon_png;
    // Names the per-user folders (data and cache) where the web view keeps
    // browser storage and cookies between runs.
    std::string data_folder_name;
    // What the window and the web view show before the page's first frame, as
    // 0xRRGGBB: the page's own background, so the window is never blank.
    std::uint32_t background_rgb = 0xffffff;
};

// The answer to one request of a served origin.
struct SchemeResponse {
    std::string mime_type;
    std::string body;
};

// Answers a request path (starting with "/", no query or fragment).
using SchemeHandler = std::function<SchemeResponse(std::string_view path)>;

// A promise-returning page function the window awaits before it closes.
struct CloseHook {
    // JavaScript body of an async function, run in the page, that settles when
    // the page is ready to be closed.
    std::string script;
    // The longest the window waits for it before closing anyway.
    std::chrono::milliseconds timeout;
};

// Moments of a window's start-up, in the order they normally come.
enum class StartupMark {
    window_mapped,      // the native window is on screen
    web_process_ready,  // the web view's process runs and has begun loading the page
    page_committed,     // the page's first bytes arrived and replace what the view showed
};

// What a window reports while it runs; either callback may be empty.
struct WindowObserver {
    // Called once per mark, for the first page the window loads.
    std::function<void(StartupMark)> on_startup_mark;
    // Called for every navigation of the window and every resource its pages
    // load, with the requested URI, whether the shell serves it or not.
    std::function<void(std::string_view uri)> on_request;
};

// Receives the text a page sent under a message name (see WebWindow::message_call).
using MessageHandler = std::function<void(std::string_view text)>;

// One native window filled by a web view. Configure it (serve, inject, hook)
// before navigate; run blocks until the window has closed.
class WebWindow {
public:
    virtual ~WebWindow() = default;

    // Every request the web view makes to the origin is answered by the handler.
    virtual void serve_origin(const Origin& origin, SchemeHandler handler) = 0;

    // Runs the script at document start in every frame whose page belongs to the
    // origin, before the page's own scripts; pages of other origins never get it.
    virtual void inject_script(const Origin& origin, std::string source) = 0;

    // On a close request (the window's close button or menu, Ctrl+Q, SIGTERM),
    // first awaits the hook (at most its timeout), then closes.
    virtual void set_close_hook(CloseHook hook) = 0;

    // Hands the handler every message a page sends under the name, while the
    // view shows a page of the origin; messages from other pages are dropped.
    virtual void on_message(const Origin& origin, const std::string& name, MessageHandler handler) = 0;

    // A JavaScript statement that, run in a page, sends the text that the
    // JavaScript expression `text` evaluates to as a message under the name.
    virtual std::string message_call(std::string_view name, std::string_view text) const = 0;

    // Runs JavaScript in the page the view shows now, if that page belongs to
    // the origin (another origin's page, such as a sign-in form, never gets
    // it); its result is not awaited.
    virtual void run_script(const Origin& origin, const std::string& source) = 0;

    virtual void set_title(const std::string& title) = 0;

    // Shows the window in front of others and gives it the keyboard focus.
    virtual void present() = 0;

    // Whether the window has the keyboard focus.
    virtual bool is_focused() const = 0;

    // Shows a notification of the desktop's own; a click on it calls the
    // handler with its target on the event-loop thread. Does nothing where the
    // desktop has no notifications.
    virtual void notify(const SystemNotification& notification) = 0;
    virtual void on_notification_clicked(std::function<void(std::string_view target)> handler) = 0;

    // Where the window is now and its size (the last size before maximising,
    // while maximised); valid until the window is destroyed.
    virtual WindowPlacement placement() const = 0;

    // Reports start-up marks and requests to the observer from now on.
    virtual void set_observer(WindowObserver observer) = 0;

    // Loads a URL in the web view.
    virtual void navigate(const std::string& url) = 0;

    // Shows a page of the shell's own, given as HTML, as if it came from the
    // origin (so it may use that origin's assets). Replaces what the view shows.
    virtual void show_page(const Origin& origin, std::string html) = 0;

    // Runs the task soon on the thread that runs the event loop. May be called
    // from any thread while the window exists; a task still waiting when the
    // window is destroyed never runs.
    virtual void post(std::function<void()> task) = 0;

    // Runs the event loop on the calling thread until the window closes.
    // Throws PlatformError if the web view dies underneath.
    virtual void run() = 0;
};

// Opens the window with its web view. Throws PlatformError when there is no
// display or the web view cannot be created.
std::unique_ptr<WebWindow> create_web_window(const WindowOptions& options);

}  // namespace kov::shell::platform
