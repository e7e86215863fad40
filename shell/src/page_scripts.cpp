/*
 * Builds the JavaScript that the shell runs in its page, using the global names from the header.
 */
#include "page_scripts.hpp"

namespace kov::shell {

std::string bridge_script(std::string_view version) {
    // The version is inserted unescaped, so it must hold no quotes or backslashes.
    return "window." + std::string(kBridgeGlobal) + " = Object.freeze({ version: \"" + std::string(version) + "\" });";
}

std::string before_close_script() {
    return "const hook = window." + std::string(kBeforeCloseGlobal) +
           ";\n"
           "if (typeof hook === 'function') {\n"
           "  try { await hook.call(window); } catch (error) { console.error(error); }\n"
           "}\n"
           "return true;";
}

}  // namespace kov::shell
