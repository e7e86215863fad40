/*
 * Runs a request handler through the lost-link retry and turns two kinds of database error into
 * HTTP errors. The retry sits inside the try block, so only an error that gets out of it is logged
 * and translated.
 */
#include "app/database_faults.hpp"

#include "common/log.hpp"
#include "db/database.hpp"
#include "http/json.hpp"

namespace kov::app {

http::Response answer_database_faults(const std::function<http::Response()>& handler) {
    try {
        return db::retry_on_lost_link(handler);
    } catch (const db::DbError& error) {
        // Tested before is_unavailable, so an error that is both answers 507.
        if (error.is_full()) {
            common::log_failure("a database write", "the disk is full: " + std::string(error.what()));
            throw http::HttpError(507, "storage_full",
                                  "На сервере закончилось место: изменения не сохранены. Освободите место на диске "
                                  "и попробуйте снова.");
        }
        if (error.is_unavailable()) {
            common::log_failure("a database call", error.what());
            throw http::HttpError(
                503, "storage_unavailable",
                "Хранилище сейчас недоступно: изменения не сохранены. Попробуйте ещё раз чуть позже.");
        }
        // Other database errors travel on unchanged, and exceptions of other types skip this
        // catch.
        throw;
    }
}

}  // namespace kov::app
