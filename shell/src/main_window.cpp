/*
 * Creates the main window from the shell context and sets up its asset handler, bridge script and
 * close hook before returning it, so all three are in place before the caller starts a navigation.
 */
#include "main_window.hpp"

#include "page_scripts.hpp"

namespace kov::shell {

std::unique_ptr<platform::WebWindow> open_main_window(const ShellContext& context) {
    const auto& config = context.config;
    const auto& icon = context.icon_png;
    auto window = platform::create_web_window(platform::WindowOptions{
        .title = config.main_window.title,
        .initial_size = config.main_window.inner_size,
        .minimum_size = config.main_window.minimum_inner_size,
        .icon_png = {reinterpret_cast<const std::uint8_t*>(icon.data()), icon.size()},
        .data_folder_name = config.identifier,
        .background_rgb = config.main_window.background_rgb,
    });
    // The assets are captured by value, so the handler does not need the context to outlive this
    // call.
    window->serve_origin(app_origin(),
                         [assets = context.assets](std::string_view path) { return assets.respond(path); });
    window->inject_script(app_origin(), bridge_script(config.version));
    window->set_close_hook({before_close_script(), kBeforeCloseTimeout});
    return window;
}

}  // namespace kov::shell
