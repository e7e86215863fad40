// The server's one log, on stderr: each entry is one whole line, written at
// once, so lines of different threads never interleave and a cause that
// spans lines (a database message) stays on its entry's line. Plain text by
// default; `json` writes one JSON object per line for a log collector.
#pragma once

#include <string_view>

namespace kov::common {

enum class LogFormat { text, json };

// Chosen once at start, before other threads log.
void set_log_format(LogFormat format);

// A request answered: `GET /api/notes 200 1.2ms`.
void log_request(std::string_view method, std::string_view path, int status, double milliseconds);
// Some work that failed, with its cause: `kov-server: saving a note failed: CAUSE`.
void log_failure(std::string_view work, std::string_view cause);
// Something worth knowing: `kov-server: MESSAGE`.
void log_event(std::string_view message);

}  // namespace kov::common
