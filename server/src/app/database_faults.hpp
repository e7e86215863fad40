// How a request meets a fault of the database: work that lost its link
// before committing anything runs once more on a fresh connection; a full
// disk answers 507 `storage_full` and a database that cannot be used now
// (read-only, failing, unreachable) 503 `storage_unavailable`, with Russian
// messages. The fault is logged with its cause.
#pragma once

#include <functional>

#include "http/message.hpp"

namespace kov::app {

http::Response answer_database_faults(const std::function<http::Response()>& handler);

}  // namespace kov::app
