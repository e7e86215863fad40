/*
 * Builds the JavaScript the shell runs in its page as plain strings; texts from outside pass
 * through one quoting helper, while the send statements are pasted in as code.
 */
#include "page_scripts.hpp"

#include <nlohmann/json.hpp>

namespace kov::shell {
namespace {

// A JavaScript string literal holding the text.
std::string literal(std::string_view text) {
    // JSON quoting doubles as JavaScript quoting: a"b becomes "a\"b". Invalid UTF-8 turns into
    // replacement characters, where the default handler would throw.
    return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string bridge_script(const BridgeContent& content) {
    // The pasted send statements read a variable named text, so both functions must declare it
    // under that name. Values that are not strings become empty, and notify() without an argument
    // sends three empty fields.
    return "(() => {\n"
           "  const textOf = (value) => (typeof value === 'string' ? value : '');\n"
           "  window." +
           std::string(kBridgeGlobal) +
           " = Object.freeze({\n"
           "    version: " +
           literal(content.version) +
           ",\n"
           "    serviceOrigin: " +
           literal(content.service_origin) +
           ",\n"
           "    setTitle(title) { const text = textOf(title); " +
           content.send_title +
           " },\n"
           "    notify(notification) {\n"
           "      const { title, body, target } = notification ?? {};\n"
           "      const text = JSON.stringify({ title: textOf(title), body: textOf(body), target: textOf(target) });\n"
           "      " +
           content.send_notification +
           "\n"
           "    },\n"
           "  });\n"
           "})();";
}

std::string before_close_script() {
    // Await and return at the top level work only inside an async function body. A hook that never
    // settles keeps this pending, so the caller needs its own timeout.
    return "const hook = window." + std::string(kBeforeCloseGlobal) +
           ";\n"
           "if (typeof hook === 'function') {\n"
           "  try { await hook.call(window); } catch (error) { console.error(error); }\n"
           "}\n"
           "return true;";
}

std::string open_event_script(std::string_view target) {
    // A page with no listener at that moment misses the event.
    return "window.dispatchEvent(new CustomEvent(" + literal(kOpenEvent) + ", { detail: " + literal(target) + " }));";
}

}  // namespace kov::shell
