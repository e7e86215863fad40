#pragma once

#include <string>

#include "platform/web_window.hpp"

namespace kov::shell {

/// The one window the application opens.
struct WindowConfig {
  std::string label;
  /// Resolved against the application's origin.
  std::string url;
  std::string title;
  platform::Size innerSize;
  platform::Size minimumInnerSize;
};

/// The application's configuration, fixed at build time.
struct AppConfig {
  std::string productName;
  std::string version;
  /// Names the per-user data folder where browser storage persists.
  std::string identifier;
  std::string authors;
  WindowConfig mainWindow;
};

/// The configuration of Kov Desktop.
AppConfig makeAppConfig();

/// The origin the embedded front end is served from.
platform::Origin appOrigin();

/// The address the main window opens: its URL resolved against the app origin.
std::string startUrl(const AppConfig& config);

}  // namespace kov::shell
