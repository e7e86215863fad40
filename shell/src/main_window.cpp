/*
 * Builds the application's window and connects it to the page inside it. Opening the window
 * registers the asset handler, the close hook and the handlers for titles, notifications and
 * notification clicks; the bridge script that lets the page send those messages is injected
 * separately, once the origin of the services is known. Both sides use the same two message names,
 * so these must change together. Handlers, bridge and click script are all bound to the app
 * origin.
 */
#include "main_window.hpp"

#include <nlohmann/json.hpp>

#include "page_scripts.hpp"
#include "window_state.hpp"

namespace kov::shell {
namespace {

// A notification as the bridge sends it; nothing when the text is not one.
std::optional<platform::SystemNotification> notification_of(std::string_view text) {
    // With exceptions turned off, bad JSON gives a discarded value, which is not an object, so the
    // next check covers it too.
    const auto message = nlohmann::json::parse(text, nullptr, false);
    if (!message.is_object()) return std::nullopt;
    // A missing field and one that isn't a string both become empty text; only an empty title
    // makes the whole message invalid.
    auto field = [&message](const char* name) {
        const auto found = message.find(name);
        return found != message.end() && found->is_string() ? found->get<std::string>() : std::string();
    };
    platform::SystemNotification notification{field("title"), field("body"), field("target")};
    if (notification.title.empty()) return std::nullopt;
    return notification;
}

}  // namespace

std::unique_ptr<platform::WebWindow> open_main_window(const ShellContext& context,
                                                      const platform::WindowPlacement& placement) {
    const auto& config = context.config;
    const auto& icon = context.icon_png;
    auto window = platform::create_web_window(platform::WindowOptions{
        .application_id = config.identifier,
        .title = config.main_window.title,
        .placement = placement,
        .minimum_size = config.main_window.minimum_inner_size,
        .icon_png = {reinterpret_cast<const std::uint8_t*>(icon.data()), icon.size()},
        .data_folder_name = config.identifier,
        .background_rgb = config.main_window.background_rgb,
    });
    // The handler holds its own copy of the asset server, so it doesn't depend on the context
    // reference after this function returns.
    window->serve_origin(app_origin(),
                         [assets = context.assets](std::string_view path) { return assets.respond(path); });
    window->set_close_hook({before_close_script(), kBeforeCloseTimeout});
    // The handlers refer to the window object, not to the local unique_ptr, which is gone after
    // the return. Moving the pointer out leaves the object where it is, so the reference stays
    // valid for as long as the window lives.
    auto& shown = *window;
    window->on_message(app_origin(), std::string(kTitleMessage),
                       [&shown, product = config.main_window.title](std::string_view title) {
                           shown.set_title(window_title(product, title));
                       });
    window->on_message(app_origin(), std::string(kNotifyMessage), [&shown](std::string_view text) {
        // While the window has the focus, the message is dropped before it is even parsed.
        if (shown.is_focused()) return;
        if (const auto notification = notification_of(text)) shown.notify(*notification);
    });
    window->on_notification_clicked(
        [&shown](std::string_view target) { shown.run_script(app_origin(), open_event_script(target)); });
    return window;
}

void add_bridge(platform::WebWindow& window, const AppConfig& config, std::string_view service_origin) {
    window.inject_script(app_origin(), bridge_script({
                                           .version = config.version,
                                           .service_origin = service_origin,
                                           .send_title = window.message_call(kTitleMessage, "text"),
                                           .send_notification = window.message_call(kNotifyMessage, "text"),
                                       }));
}

}  // namespace kov::shell
