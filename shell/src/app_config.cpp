/*
 * Supplies the desktop application's fixed settings and derives from them the address its window
 * opens first.
 */
#include "app_config.hpp"

namespace kov::shell {

AppConfig make_app_config() {
    return AppConfig{
        .product_name = "Kov Desktop",
        .version = "0.1.0",
        .identifier = "io.kov.desktop",
        .authors = "Kov Editor",
        .main_window =
            WindowConfig{
                .label = "main",
                .url = "index.html",
                .title = "Kov Desktop",
                .inner_size = {1440, 960},
                .minimum_inner_size = {1100, 760},
                .background_rgb = 0xfaf8f5,
            },
        .service_origin = KOV_SERVICE_ORIGIN,
    };
}

platform::Origin app_origin() { return platform::Origin{"kov", "app"}; }

std::string start_url(const AppConfig& config) { return app_origin().url() + "/" + config.main_window.url; }

}  // namespace kov::shell
