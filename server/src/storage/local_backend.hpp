// The storage backend that keeps notes in this server's SQLite database,
// with a full-text index that matches Russian and English word forms.
#pragma once

#include "storage/backend.hpp"

namespace kov::db {
class Database;
class Migrations;
}  // namespace kov::db

namespace kov::storage {

class NoteEvents;

class LocalBackend : public StorageBackend {
public:
    LocalBackend(db::Database& database, const NoteEvents& events) : database_(database), events_(events) {}
    static void register_migrations(db::Migrations& migrations);

    NotesPage list_notes(const std::string& user, const ListRequest& request) override;
    std::optional<StoredNote> get_note(const std::string& user, const std::string& id) override;
    PutResult put_note(const std::string& user, const std::string& id, const NoteInput& input) override;
    bool delete_note(const std::string& user, const std::string& id) override;
    nlohmann::json get_catalog(const std::string& user, Catalog catalog) override;
    void put_catalog(const std::string& user, Catalog catalog, const nlohmann::json& list) override;
    std::vector<MoodActivity> mood_activities(const std::string& user) override;
    MoodActivity add_mood_activity(const std::string& user, const std::string& label, const std::string& kind,
                                   bool& created) override;

private:
    db::Database& database_;
    const NoteEvents& events_;
};

}  // namespace kov::storage
