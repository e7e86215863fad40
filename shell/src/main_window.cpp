#include "main_window.hpp"

#include "page_scripts.hpp"

namespace kov::shell {

std::unique_ptr<platform::WebWindow> openMainWindow(const ShellContext& context) {
  const auto& config = context.config;
  const auto& icon = context.iconPng;
  auto window = platform::createWebWindow(platform::WindowOptions{
      .title = config.mainWindow.title,
      .initialSize = config.mainWindow.innerSize,
      .minimumSize = config.mainWindow.minimumInnerSize,
      .iconPng = {reinterpret_cast<const std::uint8_t*>(icon.data()), icon.size()},
      .dataFolderName = config.identifier,
  });
  window->serveOrigin(appOrigin(), [assets = context.assets](std::string_view path) { return assets.respond(path); });
  window->injectScript(appOrigin(), bridgeScript(config.version));
  window->setCloseHook({beforeCloseScript(), kBeforeCloseTimeout});
  return window;
}

}  // namespace kov::shell
