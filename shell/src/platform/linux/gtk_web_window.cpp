// The Linux backend of the platform layer: a GTK 3 window holding a
// WebKitGTK 4.1 web view.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/linux/renderer_choice.hpp"
#include "platform/web_window.hpp"

namespace kov::shell::platform {
namespace {

GdkRGBA rgba_of(std::uint32_t rgb) {
    return GdkRGBA{((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, 1.0};
}

// Chooses the renderer for this machine, once per process, and logs the choice.
// Runs before the toolkit starts: on the software path the toolkit is kept
// from loading the GL stack for its own windows, which would only cost time.
Renderer process_renderer() {
    static const Renderer renderer = [] {
        const auto choice = choose_renderer(probe_graphics());
        const bool software = choice.renderer == Renderer::software;
        if (software) g_setenv("GDK_GL", "disable", TRUE);
        g_message("renderer: %s (%s)", software ? "software" : "accelerated", choice.reason.c_str());
        return choice.renderer;
    }();
    return renderer;
}

std::string user_folder(const char* base, const std::string& name) {
    gchar* path = g_build_filename(base, name.c_str(), nullptr);
    std::string result(path);
    g_free(path);
    return result;
}

// The origin of a URI such as kov://app/index.html (empty parts if it has none).
Origin origin_of(const char* uri) {
    GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
    if (parsed == nullptr) return {};
    const char* host = g_uri_get_host(parsed);
    Origin origin{g_uri_get_scheme(parsed), host != nullptr ? host : ""};
    g_uri_unref(parsed);
    return origin;
}

GdkPixbuf* decode_png(std::span<const std::uint8_t> png) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (loader == nullptr) return nullptr;
    GdkPixbuf* pixbuf = nullptr;
    if (gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr) && gdk_pixbuf_loader_close(loader, nullptr)) {
        pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
        if (pixbuf != nullptr) g_object_ref(pixbuf);
    } else {
        gdk_pixbuf_loader_close(loader, nullptr);
    }
    g_object_unref(loader);
    return pixbuf;
}

// The window's own fill, which GTK draws from the first frame after mapping
// until the web view covers it.
void paint_background(GtkWidget* window, std::uint32_t rgb) {
    char css[64];
    g_snprintf(css, sizeof css, "window { background-color: #%06x; }", rgb & 0xffffffu);
    GtkCssProvider* provider = gtk_css_provider_new();
    if (gtk_css_provider_load_from_data(provider, css, -1, nullptr)) {
        gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(provider),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    g_object_unref(provider);
}

// Whether a window whose frame starts at the point would show its top edge on
// one of the screens: a place remembered on a screen that has gone since would
// put the window out of sight.
bool on_some_monitor(const Point& at) {
    constexpr int kVisibleWidth = 120;
    constexpr int kVisibleHeight = 40;
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) return false;
    for (int index = 0; index < gdk_display_get_n_monitors(display); ++index) {
        GdkRectangle area{};
        gdk_monitor_get_workarea(gdk_display_get_monitor(display, index), &area);
        if (at.x + kVisibleWidth > area.x && at.x < area.x + area.width - kVisibleWidth / 2 &&
            at.y + kVisibleHeight > area.y && at.y < area.y + area.height - kVisibleHeight) {
            return true;
        }
    }
    return false;
}

class GtkWebWindow final : public WebWindow {
public:
    GtkWebWindow(const WindowOptions& options, Renderer renderer)
        : renderer_(renderer), background_(rgba_of(options.background_rgb)) {
        const auto data_folder = user_folder(g_get_user_data_dir(), options.data_folder_name);
        const auto cache_folder = user_folder(g_get_user_cache_dir(), options.data_folder_name);
        WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
            "base-data-directory", data_folder.c_str(), "base-cache-directory", cache_folder.c_str(), nullptr);
        context_ = webkit_web_context_new_with_website_data_manager(data);
        g_object_unref(data);
        // One page of our own, never a history of pages to keep in memory.
        webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
        const auto cookies = user_folder(data_folder.c_str(), "cookies.sqlite");
        webkit_cookie_manager_set_persistent_storage(webkit_web_context_get_cookie_manager(context_), cookies.c_str(),
                                                     WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
        content_ = webkit_user_content_manager_new();

        window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_title(GTK_WINDOW(window_), options.title.c_str());
        paint_background(window_, options.background_rgb);
        placement_ = options.placement;
        gtk_window_set_default_size(GTK_WINDOW(window_), placement_.size.width, placement_.size.height);
        if (placement_.position && on_some_monitor(*placement_.position)) {
            gtk_window_move(GTK_WINDOW(window_), placement_.position->x, placement_.position->y);
        }
        if (placement_.maximized) gtk_window_maximize(GTK_WINDOW(window_));
        // Ctrl+Q closes as the close button does, whatever has the focus inside the window.
        GtkAccelGroup* keys = gtk_accel_group_new();
        gtk_accel_group_connect(keys, GDK_KEY_q, GDK_CONTROL_MASK, GtkAccelFlags(0),
                                g_cclosure_new(G_CALLBACK(on_quit_key), this, nullptr));
        gtk_window_add_accel_group(GTK_WINDOW(window_), keys);
        g_object_unref(keys);
        g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
        g_signal_connect(window_, "window-state-event", G_CALLBACK(on_window_state), this);
        start_application(options.application_id);
        GdkGeometry geometry{};
        geometry.min_width = options.minimum_size.width;
        geometry.min_height = options.minimum_size.height;
        gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &geometry, GDK_HINT_MIN_SIZE);
        if (GdkPixbuf* icon = decode_png(options.icon_png)) {
            gtk_window_set_icon(GTK_WINDOW(window_), icon);
            g_object_unref(icon);
        }
        g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete_event), this);
        g_signal_connect(window_, "map-event", G_CALLBACK(on_map_event), this);
        g_signal_connect_after(window_, "draw", G_CALLBACK(on_window_drawn), this);
    }

    ~GtkWebWindow() override { release(); }

    GtkWebWindow(const GtkWebWindow&) = delete;
    GtkWebWindow& operator=(const GtkWebWindow&) = delete;

    void serve_origin(const Origin& origin, SchemeHandler handler) override {
        bool scheme_known = false;
        for (const auto& served : served_) scheme_known = scheme_known || served.origin.scheme == origin.scheme;
        served_.push_back({origin, std::move(handler)});
        if (scheme_known) return;
        webkit_web_context_register_uri_scheme(context_, origin.scheme.c_str(), answer_request, this, nullptr);
        webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context_),
                                                              origin.scheme.c_str());
    }

    void inject_script(const Origin& origin, std::string source) override {
        const auto pattern = origin.url() + "/*";
        const gchar* allow_list[] = {pattern.c_str(), nullptr};
        WebKitUserScript* script =
            webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
        webkit_user_content_manager_add_script(content_, script);
        webkit_user_script_unref(script);
    }

    void set_close_hook(CloseHook hook) override { close_hook_ = std::move(hook); }

    void set_observer(WindowObserver observer) override { observer_ = std::move(observer); }

    void on_message(const Origin& origin, const std::string& name, MessageHandler handler) override {
        auto& entry =
            messages_.emplace_back(std::make_unique<MessageRoute>(MessageRoute{this, origin, std::move(handler)}));
        const auto signal = "script-message-received::" + name;
        g_signal_connect(content_, signal.c_str(), G_CALLBACK(on_script_message), entry.get());
        webkit_user_content_manager_register_script_message_handler(content_, name.c_str());
    }

    std::string message_call(std::string_view name, std::string_view text) const override {
        return "window.webkit.messageHandlers." + std::string(name) + ".postMessage(String(" + std::string(text) +
               "));";
    }

    void run_script(const Origin& origin, const std::string& source) override {
        const char* uri = view_ != nullptr ? webkit_web_view_get_uri(view_) : nullptr;
        if (uri == nullptr) return;
        const auto shown = origin_of(uri);
        if (shown.scheme != origin.scheme || shown.host != origin.host) return;
        webkit_web_view_evaluate_javascript(view_, source.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    }

    void set_title(const std::string& title) override { gtk_window_set_title(GTK_WINDOW(window_), title.c_str()); }

    void present() override {
        gtk_window_deiconify(GTK_WINDOW(window_));
        gtk_window_present_with_time(GTK_WINDOW(window_), GDK_CURRENT_TIME);
        if (GdkWindow* native = gtk_widget_get_window(window_)) gdk_window_focus(native, GDK_CURRENT_TIME);
    }

    bool is_focused() const override { return gtk_window_is_active(GTK_WINDOW(window_)); }

    void notify(const SystemNotification& notification) override {
        if (application_ == nullptr || g_application_get_dbus_connection(application_) == nullptr) return;
        GNotification* shown = g_notification_new(notification.title.c_str());
        if (!notification.body.empty()) g_notification_set_body(shown, notification.body.c_str());
        g_notification_set_default_action_and_target(shown, "app.open", "s", notification.target.c_str());
        // One at a time, as the page's own toast: a newer one replaces the one shown.
        g_application_send_notification(application_, "kov-toast", shown);
        g_object_unref(shown);
    }

    void on_notification_clicked(std::function<void(std::string_view target)> handler) override {
        notification_clicked_ = std::move(handler);
    }

    WindowPlacement placement() const override { return placement_; }

    // Until the web view exists, the last page asked for waits for it.
    void navigate(const std::string& url) override {
        pending_load_ = PendingLoad{url, {}};
        if (view_ != nullptr) load_pending();
    }

    void show_page(const Origin& origin, std::string html) override {
        pending_load_ = PendingLoad{origin.url() + "/", std::move(html)};
        if (view_ != nullptr) load_pending();
    }

    void post(std::function<void()> task) override {
        struct Posted {
            std::weak_ptr<GtkWebWindow*> window;
            std::function<void()> task;
        };
        g_main_context_invoke_full(
            nullptr, G_PRIORITY_DEFAULT,
            [](gpointer data) {
                const auto* posted = static_cast<Posted*>(data);
                if (!posted->window.expired()) posted->task();
                return G_SOURCE_REMOVE;
            },
            new Posted{alive_, std::move(task)}, [](gpointer data) { delete static_cast<Posted*>(data); });
    }

    // SIGTERM, SIGINT and SIGHUP (a session ending, Ctrl+C) close the window as
    // its close button does, so the page may finish saving and the run ends normally.
    void run() override {
        gtk_widget_show_all(window_);
        const guint signal_sources[] = {g_unix_signal_add(SIGTERM, on_quit_signal, this),
                                        g_unix_signal_add(SIGINT, on_quit_signal, this),
                                        g_unix_signal_add(SIGHUP, on_quit_signal, this)};
        gtk_main();
        for (const guint source : signal_sources) g_source_remove(source);
        if (!fatal_error_.empty()) throw PlatformError(fatal_error_);
    }

private:
    struct MessageRoute {
        GtkWebWindow* window;
        Origin origin;
        MessageHandler handler;
    };

    static void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
        const auto* route = static_cast<MessageRoute*>(data);
        WebKitWebView* view = route->window->view_;
        const char* uri = view != nullptr ? webkit_web_view_get_uri(view) : nullptr;
        if (uri == nullptr) return;
        const auto shown = origin_of(uri);
        if (shown.scheme != route->origin.scheme || shown.host != route->origin.host) return;
        JSCValue* value = webkit_javascript_result_get_js_value(result);
        if (!jsc_value_is_string(value)) return;
        gchar* text = jsc_value_to_string(value);
        route->handler(text != nullptr ? text : "");
        g_free(text);
    }

    static gboolean on_quit_key(GtkAccelGroup*, GObject*, guint, GdkModifierType, gpointer data) {
        on_delete_event(nullptr, nullptr, data);
        return TRUE;
    }

    // The size and place to remember: those of the window when not maximised.
    static gboolean on_configure(GtkWidget* widget, GdkEvent*, gpointer data) {
        auto* self = static_cast<GtkWebWindow*>(data);
        if (self->placement_.maximized) return FALSE;
        int width = 0, height = 0, x = 0, y = 0;
        gtk_window_get_size(GTK_WINDOW(widget), &width, &height);
        gtk_window_get_position(GTK_WINDOW(widget), &x, &y);
        self->placement_.size = {width, height};
        self->placement_.position = Point{x, y};
        return FALSE;
    }

    static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
        static_cast<GtkWebWindow*>(data)->placement_.maximized =
            (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
        return FALSE;
    }

    // The desktop's notifications go through an application registered on the
    // session bus; without a bus, or when another process holds the name,
    // the window has no notifications of the desktop's own.
    void start_application(const std::string& id) {
        if (id.empty() || !g_application_id_is_valid(id.c_str())) return;
        application_ = g_application_new(id.c_str(), G_APPLICATION_DEFAULT_FLAGS);
        GSimpleAction* open = g_simple_action_new("open", G_VARIANT_TYPE_STRING);
        g_signal_connect(open, "activate", G_CALLBACK(on_notification_activated), this);
        g_action_map_add_action(G_ACTION_MAP(application_), G_ACTION(open));
        g_object_unref(open);
        GError* error = nullptr;
        if (!g_application_register(application_, nullptr, &error) || g_application_get_is_remote(application_)) {
            if (error != nullptr) {
                g_message("no desktop notifications: %s", error->message);
                g_error_free(error);
            }
            g_object_unref(application_);
            application_ = nullptr;
        }
    }

    static void on_notification_activated(GSimpleAction*, GVariant* parameter, gpointer data) {
        auto* self = static_cast<GtkWebWindow*>(data);
        self->present();
        if (self->notification_clicked_ && parameter != nullptr) {
            self->notification_clicked_(g_variant_get_string(parameter, nullptr));
        }
    }

    struct ServedOrigin {
        Origin origin;
        SchemeHandler handler;
    };

    const ServedOrigin* served_origin_of(const char* uri) const {
        const auto origin = origin_of(uri);
        for (const auto& served : served_) {
            if (served.origin.scheme == origin.scheme && served.origin.host == origin.host) return &served;
        }
        return nullptr;
    }

    static void answer_request(WebKitURISchemeRequest* request, gpointer data) {
        const auto* served =
            static_cast<GtkWebWindow*>(data)->served_origin_of(webkit_uri_scheme_request_get_uri(request));
        if (served == nullptr) {
            GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "unknown origin");
            webkit_uri_scheme_request_finish_error(request, error);
            g_error_free(error);
            return;
        }
        SchemeResponse answer;
        try {
            const char* path = webkit_uri_scheme_request_get_path(request);
            answer = served->handler(path != nullptr ? path : "");
        } catch (const std::exception& failure) {
            GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, failure.what());
            webkit_uri_scheme_request_finish_error(request, error);
            g_error_free(error);
            return;
        }
        const auto size = static_cast<gint64>(answer.body.size());
        auto* body = new std::string(std::move(answer.body));
        GBytes* bytes = g_bytes_new_with_free_func(
            body->data(), body->size(), [](gpointer owned) { delete static_cast<std::string*>(owned); }, body);
        GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
        WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
        webkit_uri_scheme_response_set_content_type(response, answer.mime_type.c_str());
        // The page's own fetch() sees headers only through this list.
        SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        soup_message_headers_append(headers, "Content-Type", answer.mime_type.c_str());
        webkit_uri_scheme_response_set_http_headers(response, headers);
        webkit_uri_scheme_response_set_status(response, 200, "OK");
        webkit_uri_scheme_request_finish_with_response(request, response);
        g_object_unref(response);
        g_object_unref(stream);
        g_bytes_unref(bytes);
    }

    // The network layer refuses an HTTP redirect to a non-HTTP scheme, such as the
    // auth service sending the window back to kov://app/#tokens; such a redirect
    // into a served origin is followed as a new navigation instead, but only as
    // the end of a trip out of the app (the view itself loading another origin's
    // page, as sign-in does). Any other redirect into the app, a frame's inside
    // the app's own page included, is dropped, so no page can hand the app a
    // session of its choosing.
    // Every navigation is reported to the observer on its way.
    static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer data) {
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
        auto* self = static_cast<GtkWebWindow*>(data);
        auto* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* target = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        self->report_request(target);
        if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
        if (!webkit_navigation_action_is_redirect(action) || self->served_origin_of(target) == nullptr) return FALSE;
        webkit_policy_decision_ignore(decision);
        if (!self->trip_out_of_app_) return TRUE;
        self->trip_out_of_app_ = false;
        webkit_web_view_load_uri(view, target);
        return TRUE;
    }

    static void on_resource_load_started(WebKitWebView*, WebKitWebResource*, WebKitURIRequest* request, gpointer data) {
        static_cast<GtkWebWindow*>(data)->report_request(webkit_uri_request_get_uri(request));
    }

    static gboolean on_map_event(GtkWidget*, GdkEvent*, gpointer data) {
        static_cast<GtkWebWindow*>(data)->report_mark(StartupMark::window_mapped);
        return FALSE;
    }

    // The window maps and paints its background first, so that it shows at once;
    // the web view, whose creation starts its processes and takes a while, is
    // made once that first frame has gone out.
    static gboolean on_window_drawn(GtkWidget*, cairo_t*, gpointer data) {
        auto* self = static_cast<GtkWebWindow*>(data);
        if (self->view_ == nullptr && self->view_timer_ == 0) self->view_timer_ = g_idle_add(add_view, self);
        return FALSE;
    }

    static gboolean add_view(gpointer data) {
        auto* self = static_cast<GtkWebWindow*>(data);
        self->view_timer_ = 0;
        self->create_view();
        return G_SOURCE_REMOVE;
    }

    void create_view() {
        view_ = WEBKIT_WEB_VIEW(
            g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager", content_, nullptr));
        // Without a GPU, composited drawing runs on an emulated GPU and is many
        // times slower than drawing the page directly.
        if (renderer_ == Renderer::software) {
            webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view_),
                                                             WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
        }
        webkit_web_view_set_background_color(view_, &background_);
        g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
        g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
        g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
        g_signal_connect(view_, "resource-load-started", G_CALLBACK(on_resource_load_started), this);
        load_pending();
        gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
        gtk_widget_show(GTK_WIDGET(view_));
    }

    // A URL, or HTML shown with that URL as its address.
    struct PendingLoad {
        std::string url;
        std::optional<std::string> html;
    };

    void load_pending() {
        if (!pending_load_) return;
        if (pending_load_->html) {
            webkit_web_view_load_html(view_, pending_load_->html->c_str(), pending_load_->url.c_str());
        } else {
            webkit_web_view_load_uri(view_, pending_load_->url.c_str());
        }
        pending_load_.reset();
    }

    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
        auto* self = static_cast<GtkWebWindow*>(data);
        // The view's own loads only (a frame's never start one): whether the view
        // is leaving or has left the app (the first load starts with no address).
        if (event == WEBKIT_LOAD_STARTED || event == WEBKIT_LOAD_COMMITTED) {
            const char* uri = webkit_web_view_get_uri(view);
            self->trip_out_of_app_ = uri != nullptr && *uri != '\0' && self->served_origin_of(uri) == nullptr;
        }
        if (event == WEBKIT_LOAD_STARTED) self->report_mark(StartupMark::web_process_ready);
        if (event == WEBKIT_LOAD_COMMITTED) self->report_mark(StartupMark::page_committed);
    }

    void report_request(const char* uri) const {
        if (observer_.on_request && uri != nullptr) observer_.on_request(uri);
    }

    // Each mark once: later loads (a return from another origin) start no new start-up.
    void report_mark(StartupMark mark) {
        const auto bit = 1u << static_cast<unsigned>(mark);
        if ((marks_reported_ & bit) != 0) return;
        marks_reported_ |= bit;
        if (observer_.on_startup_mark) observer_.on_startup_mark(mark);
    }

    // A close request runs the hook once; further requests while it runs are ignored.
    static gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
        auto* self = static_cast<GtkWebWindow*>(data);
        if (self->closing_) return TRUE;
        self->closing_ = true;
        if (!self->close_hook_ || self->view_ == nullptr) {
            gtk_main_quit();
            return TRUE;
        }
        self->hook_timer_ =
            g_timeout_add(static_cast<guint>(self->close_hook_->timeout.count()), on_hook_timeout, self);
        self->hook_cancellable_ = g_cancellable_new();
        webkit_web_view_call_async_javascript_function(self->view_, self->close_hook_->script.c_str(), -1, nullptr,
                                                       nullptr, nullptr, self->hook_cancellable_, on_hook_settled,
                                                       self);
        return TRUE;
    }

    // Settled or failed, the hook has had its chance: close. A cancelled call
    // means the window is already gone.
    static void on_hook_settled(GObject* view, GAsyncResult* result, gpointer data) {
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
        if (value != nullptr) g_object_unref(value);
        const bool cancelled = error != nullptr && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        if (error != nullptr) g_error_free(error);
        if (!cancelled) static_cast<GtkWebWindow*>(data)->finish_close();
    }

    static gboolean on_quit_signal(gpointer data) {
        on_delete_event(nullptr, nullptr, data);
        return G_SOURCE_CONTINUE;
    }

    static gboolean on_hook_timeout(gpointer data) {
        auto* self = static_cast<GtkWebWindow*>(data);
        self->hook_timer_ = 0;
        self->finish_close();
        return G_SOURCE_REMOVE;
    }

    void finish_close() {
        if (hook_timer_ != 0) {
            g_source_remove(hook_timer_);
            hook_timer_ = 0;
        }
        if (hook_cancellable_ != nullptr) g_cancellable_cancel(hook_cancellable_);
        gtk_main_quit();
    }

    static gboolean on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
        if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return FALSE;
        static_cast<GtkWebWindow*>(data)->fatal_error_ = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
                                                             ? "the web view's process ran out of memory"
                                                             : "the web view's process ended unexpectedly";
        gtk_main_quit();
        return FALSE;
    }

    void release() {
        if (view_timer_ != 0) g_source_remove(view_timer_);
        view_timer_ = 0;
        if (hook_timer_ != 0) g_source_remove(hook_timer_);
        hook_timer_ = 0;
        if (hook_cancellable_ != nullptr) {
            g_cancellable_cancel(hook_cancellable_);
            g_object_unref(hook_cancellable_);
            hook_cancellable_ = nullptr;
        }
        if (view_ != nullptr) g_signal_handlers_disconnect_by_data(view_, this);
        if (window_ != nullptr) gtk_widget_destroy(window_);
        window_ = nullptr;
        if (content_ != nullptr) {
            g_signal_handlers_disconnect_matched(content_, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                                 reinterpret_cast<gpointer>(on_script_message), nullptr);
        }
        if (content_ != nullptr) g_object_unref(content_);
        if (application_ != nullptr) g_object_unref(application_);
        application_ = nullptr;
        content_ = nullptr;
        if (context_ != nullptr) g_object_unref(context_);
        context_ = nullptr;
    }

    const Renderer renderer_;
    const GdkRGBA background_;
    WebKitWebContext* context_ = nullptr;
    WebKitUserContentManager* content_ = nullptr;
    GtkWidget* window_ = nullptr;
    WebKitWebView* view_ = nullptr;
    std::vector<ServedOrigin> served_;
    std::optional<CloseHook> close_hook_;
    std::vector<std::unique_ptr<MessageRoute>> messages_;
    WindowPlacement placement_;
    GApplication* application_ = nullptr;
    std::function<void(std::string_view)> notification_clicked_;
    WindowObserver observer_;
    std::optional<PendingLoad> pending_load_;
    // Tasks posted to the event loop run only while this lives: it goes with the window.
    std::shared_ptr<GtkWebWindow*> alive_ = std::make_shared<GtkWebWindow*>(this);
    // The view is loading or showing another origin's page and may be redirected back into the app.
    bool trip_out_of_app_ = false;
    guint view_timer_ = 0;
    unsigned marks_reported_ = 0;
    GCancellable* hook_cancellable_ = nullptr;
    guint hook_timer_ = 0;
    bool closing_ = false;
    std::string fatal_error_;
};

}  // namespace

std::unique_ptr<WebWindow> create_web_window(const WindowOptions& options) {
    const auto renderer = process_renderer();
    if (!gtk_init_check(nullptr, nullptr)) throw PlatformError("cannot open a display for the window");
    return std::make_unique<GtkWebWindow>(options, renderer);
}

}  // namespace kov::shell::platform
