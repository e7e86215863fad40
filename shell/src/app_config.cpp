#include "app_config.hpp"

namespace kov::shell {

AppConfig makeAppConfig() {
  return AppConfig{
      .productName = "Kov Desktop",
      .version = "0.1.0",
      .identifier = "io.kov.desktop",
      .authors = "Kov Editor",
      .mainWindow =
          WindowConfig{
              .label = "main",
              .url = "index.html",
              .title = "Kov Desktop",
              .innerSize = {1440, 960},
              .minimumInnerSize = {1100, 760},
          },
  };
}

platform::Origin appOrigin() { return platform::Origin{"kov", "app"}; }

std::string startUrl(const AppConfig& config) { return appOrigin().url() + "/" + config.mainWindow.url; }

}  // namespace kov::shell
