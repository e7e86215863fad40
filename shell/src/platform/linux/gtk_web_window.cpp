// The Linux backend of the platform layer: a GTK 3 window holding a
// WebKitGTK 4.1 web view.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/web_window.hpp"

namespace kov::shell::platform {
namespace {

std::string userFolder(const char* base, const std::string& name) {
  gchar* path = g_build_filename(base, name.c_str(), nullptr);
  std::string result(path);
  g_free(path);
  return result;
}

// The origin of a URI such as kov://app/index.html (empty parts if it has none).
Origin originOf(const char* uri) {
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
  if (parsed == nullptr) return {};
  const char* host = g_uri_get_host(parsed);
  Origin origin{g_uri_get_scheme(parsed), host != nullptr ? host : ""};
  g_uri_unref(parsed);
  return origin;
}

GdkPixbuf* decodePng(std::span<const std::uint8_t> png) {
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

class GtkWebWindow final : public WebWindow {
 public:
  explicit GtkWebWindow(const WindowOptions& options) {
    const auto dataFolder = userFolder(g_get_user_data_dir(), options.dataFolderName);
    const auto cacheFolder = userFolder(g_get_user_cache_dir(), options.dataFolderName);
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
        "base-data-directory", dataFolder.c_str(), "base-cache-directory", cacheFolder.c_str(), nullptr);
    context_ = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    const auto cookies = userFolder(dataFolder.c_str(), "cookies.sqlite");
    webkit_cookie_manager_set_persistent_storage(webkit_web_context_get_cookie_manager(context_), cookies.c_str(),
                                                 WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);

    content_ = webkit_user_content_manager_new();
    view_ = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager", content_, nullptr));
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(onWebProcessTerminated), this);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(onDecidePolicy), this);

    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), options.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window_), options.initialSize.width, options.initialSize.height);
    GdkGeometry geometry{};
    geometry.min_width = options.minimumSize.width;
    geometry.min_height = options.minimumSize.height;
    gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &geometry, GDK_HINT_MIN_SIZE);
    if (GdkPixbuf* icon = decodePng(options.iconPng)) {
      gtk_window_set_icon(GTK_WINDOW(window_), icon);
      g_object_unref(icon);
    }
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    g_signal_connect(window_, "delete-event", G_CALLBACK(onDeleteEvent), this);
  }

  ~GtkWebWindow() override { release(); }

  GtkWebWindow(const GtkWebWindow&) = delete;
  GtkWebWindow& operator=(const GtkWebWindow&) = delete;

  void serveOrigin(const Origin& origin, SchemeHandler handler) override {
    bool schemeKnown = false;
    for (const auto& served : served_) schemeKnown = schemeKnown || served.origin.scheme == origin.scheme;
    served_.push_back({origin, std::move(handler)});
    if (schemeKnown) return;
    webkit_web_context_register_uri_scheme(context_, origin.scheme.c_str(), answerRequest, this, nullptr);
    webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context_),
                                                          origin.scheme.c_str());
  }

  void injectScript(const Origin& origin, std::string source) override {
    const auto pattern = origin.url() + "/*";
    const gchar* allowList[] = {pattern.c_str(), nullptr};
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowList, nullptr);
    webkit_user_content_manager_add_script(content_, script);
    webkit_user_script_unref(script);
  }

  void setCloseHook(CloseHook hook) override { closeHook_ = std::move(hook); }

  void navigate(const std::string& url) override { webkit_web_view_load_uri(view_, url.c_str()); }

  void run() override {
    gtk_widget_show_all(window_);
    gtk_main();
    if (!fatalError_.empty()) throw PlatformError(fatalError_);
  }

 private:
  struct ServedOrigin {
    Origin origin;
    SchemeHandler handler;
  };

  const ServedOrigin* servedOriginOf(const char* uri) const {
    const auto origin = originOf(uri);
    for (const auto& served : served_) {
      if (served.origin.scheme == origin.scheme && served.origin.host == origin.host) return &served;
    }
    return nullptr;
  }

  static void answerRequest(WebKitURISchemeRequest* request, gpointer data) {
    const auto* served = static_cast<GtkWebWindow*>(data)->servedOriginOf(webkit_uri_scheme_request_get_uri(request));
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
    GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                               [](gpointer owned) { delete static_cast<std::string*>(owned); }, body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
    webkit_uri_scheme_response_set_content_type(response, answer.mimeType.c_str());
    // The page's own fetch() sees headers only through this list.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", answer.mimeType.c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_response_set_status(response, 200, "OK");
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
  }

  // The network layer refuses an HTTP redirect to a non-HTTP scheme, such as the
  // auth service sending the window back to kov://app/#tokens; such a redirect
  // into a served origin is followed as a new navigation instead.
  static gboolean onDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer data) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    if (!webkit_navigation_action_is_redirect(action)) return FALSE;
    const char* target = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (static_cast<GtkWebWindow*>(data)->servedOriginOf(target) == nullptr) return FALSE;
    webkit_policy_decision_ignore(decision);
    webkit_web_view_load_uri(view, target);
    return TRUE;
  }

  // A close request runs the hook once; further requests while it runs are ignored.
  static gboolean onDeleteEvent(GtkWidget*, GdkEvent*, gpointer data) {
    auto* self = static_cast<GtkWebWindow*>(data);
    if (self->closing_) return TRUE;
    self->closing_ = true;
    if (!self->closeHook_) {
      gtk_main_quit();
      return TRUE;
    }
    self->hookTimer_ = g_timeout_add(static_cast<guint>(self->closeHook_->timeout.count()), onHookTimeout, self);
    self->hookCancellable_ = g_cancellable_new();
    webkit_web_view_call_async_javascript_function(self->view_, self->closeHook_->script.c_str(), -1, nullptr,
                                                   nullptr, nullptr, self->hookCancellable_, onHookSettled, self);
    return TRUE;
  }

  // Settled or failed, the hook has had its chance: close. A cancelled call
  // means the window is already gone.
  static void onHookSettled(GObject* view, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (value != nullptr) g_object_unref(value);
    const bool cancelled = error != nullptr && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    if (error != nullptr) g_error_free(error);
    if (!cancelled) static_cast<GtkWebWindow*>(data)->finishClose();
  }

  static gboolean onHookTimeout(gpointer data) {
    auto* self = static_cast<GtkWebWindow*>(data);
    self->hookTimer_ = 0;
    self->finishClose();
    return G_SOURCE_REMOVE;
  }

  void finishClose() {
    if (hookTimer_ != 0) {
      g_source_remove(hookTimer_);
      hookTimer_ = 0;
    }
    if (hookCancellable_ != nullptr) g_cancellable_cancel(hookCancellable_);
    gtk_main_quit();
  }

  static gboolean onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return FALSE;
    static_cast<GtkWebWindow*>(data)->fatalError_ =
        reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "the web view's process ran out of memory"
                                                           : "the web view's process ended unexpectedly";
    gtk_main_quit();
    return FALSE;
  }

  void release() {
    if (hookTimer_ != 0) g_source_remove(hookTimer_);
    hookTimer_ = 0;
    if (hookCancellable_ != nullptr) {
      g_cancellable_cancel(hookCancellable_);
      g_object_unref(hookCancellable_);
      hookCancellable_ = nullptr;
    }
    if (view_ != nullptr) g_signal_handlers_disconnect_by_data(view_, this);
    if (window_ != nullptr) gtk_widget_destroy(window_);
    window_ = nullptr;
    if (content_ != nullptr) g_object_unref(content_);
    content_ = nullptr;
    if (context_ != nullptr) g_object_unref(context_);
    context_ = nullptr;
  }

  WebKitWebContext* context_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::vector<ServedOrigin> served_;
  std::optional<CloseHook> closeHook_;
  GCancellable* hookCancellable_ = nullptr;
  guint hookTimer_ = 0;
  bool closing_ = false;
  std::string fatalError_;
};

}  // namespace

std::unique_ptr<WebWindow> createWebWindow(const WindowOptions& options) {
  if (!gtk_init_check(nullptr, nullptr)) throw PlatformError("cannot open a display for the window");
  return std::make_unique<GtkWebWindow>(options);
}

}  // namespace kov::shell::platform
