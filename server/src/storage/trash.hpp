// The trash: notes moved out of the notes table with everything needed to put
// them back (the row as it was, their revisions stay where they are). A note
// stays in the trash for thirty days; after that it is gone for good.
//
// Every function runs on the caller's connection, inside its transaction.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "storage/backend.hpp"

namespace kov::db {
class Connection;
class Migrations;
}  // namespace kov::db

namespace kov::storage {

// How long a note waits in the trash.
inline constexpr std::int64_t trash_keep_ms = 30LL * 24 * 3600 * 1000;

// A note's whole row, as the trash keeps it.
struct TrashedNote {
    StoredNote note;  // with its content
    std::string plain_text;
    std::int64_t created_at_ms = 0;
    std::int64_t deleted_at_ms = 0;
};

void register_trash_migrations(db::Migrations& migrations);

void put_in_trash(db::Connection& connection, const std::string& user, const TrashedNote& trashed);

// The note as the trash keeps it, unless it has been there too long by `now_ms`.
std::optional<TrashedNote> find_in_trash(db::Connection& connection, const std::string& user, const std::string& id,
                                         std::int64_t now_ms);

void remove_from_trash(db::Connection& connection, const std::string& user, const std::string& id);

// The user's trash, newest deletion first, after the request's cursor when given.
TrashSummaries list_trash(db::Connection& connection, const std::string& user, const TrashRequest& request,
                          std::int64_t now_ms);

// The ids (user, note) of notes that have been in the trash too long by
// `now_ms`, of one user or, when `user` is empty, of everyone.
std::vector<std::pair<std::string, std::string>> expired_in_trash(db::Connection& connection, const std::string& user,
                                                                  std::int64_t now_ms);

// Every note id in the user's trash.
std::vector<std::string> ids_in_trash(db::Connection& connection, const std::string& user);

}  // namespace kov::storage
