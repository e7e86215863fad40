// The links between a user's notes: which notes each note links to, kept in
// the database after every save so that a note can list the notes linking to it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "storage/note_events.hpp"

namespace kov::db {
class Connection;
class Migrations;
}  // namespace kov::db

namespace kov::storage {

// The module "links" on both engines: the table, filled from the notes already stored.
void register_link_migrations(db::Migrations& migrations);

// The ids of the notes that the stored content links to (note-link marks in its
// document, nested blocks included), each once, in order of first appearance,
// without `own_id`.
std::vector<std::string> linked_note_ids(std::string_view content, std::string_view own_id);

// The ids of the user's notes that link to `note_id`.
std::vector<std::string> notes_linking_to(db::Connection& connection, const std::string& user_id,
                                          const std::string& note_id);

// Keeps the links of each note as it is saved or deleted, in the save's transaction.
class LinkIndex : public NoteObserver {
public:
    void on_note_saved(db::Connection& connection, const NoteChange& change) override;
    void on_note_deleted(db::Connection& connection, const NoteChange& change) override;
};

}  // namespace kov::storage
