#pragma once

#include <string>
#include <string_view>

namespace kov::shell {

// The page global by which the front end knows it runs in the desktop shell.
inline constexpr std::string_view kBridgeGlobal = "__KOV_DESKTOP__";

// The page function the shell awaits before the window closes.
inline constexpr std::string_view kBeforeCloseGlobal = "__kovBeforeClose";

// The messages the bridge sends to the shell: the open note's title (a text),
// and a notification for the desktop ({"title","body","target"} as JSON).
inline constexpr std::string_view kTitleMessage = "kovTitle";
inline constexpr std::string_view kNotifyMessage = "kovNotify";

// The event the page gets when a desktop notification of its own is clicked;
// its detail is the notification's target.
inline constexpr std::string_view kOpenEvent = "kov-desktop-open";

// What the bridge carries, and how its functions reach the shell.
struct BridgeContent {
    std::string_view version;
    // Where the page calls the services.
    std::string_view service_origin;
    // JavaScript statements that send the text in the variable `text` as the
    // title and the notification messages.
    std::string send_title;
    std::string send_notification;
};

// Document-start script that defines the bridge global: a frozen object with
// the shell's version, the services' origin, setTitle(title) and
// notify({title, body, target}).
std::string bridge_script(const BridgeContent& content);

// Body of an async page function that awaits the page's before-close hook if
// the page defines one; a hook that throws or rejects settles it all the same.
std::string before_close_script();

// A script that hands the page the target of a clicked notification as the open event.
std::string open_event_script(std::string_view target);

}  // namespace kov::shell
