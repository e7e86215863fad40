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

namespace kov::ai {

// The preview of a match: the note's text lines joined by spaces, cut to 180
// UTF-16 units and trimmed.
std::string note_preview(std::string_view plain_text);

// A note as the index holds it: its title and text together.
IndexedNote indexed_note(const std::string& note_id, const std::string& title, const std::string& plain_text);

class NoteIndexes : public storage::NoteObserver {
public:
    // Indexes every stored note of every user.
    void load(db::Connection& connection);
    // The user's index (empty for a user without notes).
    std::shared_ptr<SimilarityIndex> for_user(const std::string& user_id);

    void on_note_saved(db::Connection& connection, const storage::NoteChange& change) override;
    void on_note_deleted(db::Connection& connection, const storage::NoteChange& change) override;

private:
    std::mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<SimilarityIndex>> users_;
};

}  // namespace kov::ai
