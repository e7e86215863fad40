#pragma once
// The similarity index of every user, filled from the stored notes at start-up
// and changed by each note save and deletion once its storage transaction has
// committed, so the next request sees the change without rebuilding anything
// and a failed save leaves the index as it was. The index lives as long as the
// note events that feed it.
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "ai/similarity_index.hpp"
#include "storage/note_events.hpp"

namespace kov::db {
class Broadcast;
class Database;
}  // namespace kov::db

namespace kov::ai {

// The preview of a match: the note's text lines joined by spaces, cut to 180
// UTF-16 units and trimmed.
std::string note_preview(std::string_view plain_text);

// A note as the index holds it: its title and text together.
IndexedNote indexed_note(const std::string& note_id, const std::string& title, const std::string& plain_text);

// The index also follows the notes saved and deleted on other nodes that
// share the database: each change is announced to them, and each node reads
// the changed note back from the database.
class NoteIndexes : public storage::NoteObserver {
public:
    explicit NoteIndexes(const db::Broadcast& broadcast) : broadcast_(broadcast) {}

    // Indexes every stored note of every user, in place of what was indexed.
    void load(db::Connection& connection);
    // Indexes the note as the database holds it now (drops it when gone); for
    // a change announced by another node.
    void refresh(db::Connection& connection, const std::string& user_id, const std::string& note_id);
    // The user's index (empty for a user without notes).
    std::shared_ptr<SimilarityIndex> for_user(const std::string& user_id);

    void on_note_saved(db::Connection& connection, const storage::NoteChange& change) override;
    void on_note_deleted(db::Connection& connection, const storage::NoteChange& change) override;

private:
    const db::Broadcast& broadcast_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<SimilarityIndex>> users_;
};

// Keeps `indexes` in step with the notes changed on other nodes, and indexes
// every note again after the link to them was lost.
void follow_other_nodes(const std::shared_ptr<NoteIndexes>& indexes, db::Broadcast& broadcast, db::Database& database);

}  // namespace kov::ai
