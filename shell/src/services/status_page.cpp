/*
 * Builds the window's own pages as complete HTML strings, with the style and the mark written
 * inline so that no asset has to be served for them. Both public functions compose a body and pass
 * it to page(), which supplies the shared frame. Only the failure text comes from outside, and it
 * is escaped on the way in.
 */
#include "services/status_page.hpp"

namespace kov::shell::services {
namespace {

// The brand mark, as the front end shows it.
constexpr std::string_view kMark =
    R"(<svg class="mark" viewBox="0 0 256 256" aria-hidden="true">)"
    R"(<rect width="256" height="256" rx="60" fill="#efe4d6"/>)"
    R"(<g fill="none" stroke="#3e352c" stroke-width="20" stroke-linecap="round" stroke-linejoin="round">)"
    R"(<path d="M96 74V182"/><path d="M160 74L104 128L160 182"/></g>)"
    R"(<circle cx="172" cy="128" r="14" fill="#c8774e"/></svg>)";

// In pre, pre-wrap keeps the line breaks of a message that carries a log tail, and break-word
// stops a long path from widening the page. Under reduced motion the indicator turns once in 3 s
// instead of 0.9 s.
constexpr std::string_view kStyle = R"(<style>
html, body { height: 100%; margin: 0; background: #faf8f5; color: #3e352c;
  font: 15px/1.5 Manrope, "Segoe UI", system-ui, sans-serif; }
main { min-height: 100%; display: flex; flex-direction: column; align-items: center; justify-content: center;
  gap: 18px; padding: 32px; box-sizing: border-box; text-align: center; }
.mark { width: 64px; height: 64px; }
.orbit { width: 28px; height: 28px; border-radius: 50%; border: 2px solid #efe4d6; border-top-color: #c8774e;
  animation: spin 0.9s linear infinite; }
@keyframes spin { to { transform: rotate(360deg); } }
@media (prefers-reduced-motion: reduce) { .orbit { animation-duration: 3s; } }
h1 { font-size: 20px; margin: 0; }
p { margin: 0; max-width: 560px; }
pre { max-width: 760px; max-height: 40vh; overflow: auto; margin: 0; padding: 12px 16px; border-radius: 12px;
  background: #efe4d6; text-align: left; white-space: pre-wrap; word-break: break-word; font-size: 13px; }
</style>)";

// Works in one pass, so an ampersand it writes is not escaped again: "<a&b>" becomes
// "&lt;a&amp;b&gt;". Bytes of multi-byte UTF-8 characters match no case and pass unchanged.
std::string escape_html(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            case '"': escaped += "&quot;"; break;
            case '\'': escaped += "&#39;"; break;
            default: escaped += c;
        }
    }
    return escaped;
}

// Inserts title and body as markup, unescaped; a caller must escape outside text first.
std::string page(std::string_view title, std::string_view body) {
    return std::string(R"(<!doctype html><html lang="ru"><head><meta charset="utf-8"><title>)") + std::string(title) +
           "</title>" + std::string(kStyle) + "</head><body><main>" + std::string(kMark) + std::string(body) +
           "</main></body></html>";
}

}  // namespace

std::string starting_page() {
    return page("Kov", R"(<div class="orbit" role="status" aria-label="Запускаем Kov"></div>)");
}

std::string failure_page(std::string_view message) {
    return page("Kov", "<h1>Не удалось запустить службы Kov</h1><pre>" + escape_html(message) +
                           "</pre><p>Закройте окно и откройте Kov снова. Если ошибка повторится, запустите "
                           "<code>kov-server</code> в терминале: он напишет, что ему мешает.</p>");
}

}  // namespace kov::shell::services
