// What other modules learn of note saves and deletions. Observers run inside
// the storage transaction that makes the change, on the same connection, so
// their own writes (the writing log) commit or roll back with the note; what
// they change outside the database (the AI index, notifications) waits for the
// commit through `Connection::after_commit`. An observer that throws makes the
// save fail.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kov::db {
class Connection;
}

namespace kov::storage {

// Why a note changed: the user saved it, moved it to the trash (it may come
// back), brought it back from there (nothing was written), or it is gone for
// good (it was in the trash).
enum class NoteCause { edit, trashed, restored, purged };

// One change of one note. Texts are the note's plain text (one line per
// non-empty block, title excluded).
struct NoteChange {
    std::string user_id;
    std::string note_id;
    std::string title;                         // the new title; empty on deletion
    std::string content;                       // the new stored content; empty on deletion
    std::string text;                          // the new plain text; empty on deletion
    std::optional<std::string> previous_text;  // nothing when the note did not exist
    std::int64_t at_ms;                        // the save's `updatedAt`, or the time of deletion
    NoteCause cause = NoteCause::edit;         // saved: edit or restored; deleted: trashed or purged
};

class NoteObserver {
public:
    virtual ~NoteObserver() = default;
    virtual void on_note_saved(db::Connection& connection, const NoteChange& change) = 0;
    virtual void on_note_deleted(db::Connection& connection, const NoteChange& change) = 0;
};

// The observers of note changes; subscribe while registering routes (before
// the server starts), notify from the storage transaction.
class NoteEvents {
public:
    void subscribe(std::shared_ptr<NoteObserver> observer) { observers_.push_back(std::move(observer)); }
    void saved(db::Connection& connection, const NoteChange& change) const {
        for (const auto& observer : observers_) observer->on_note_saved(connection, change);
    }
    void deleted(db::Connection& connection, const NoteChange& change) const {
        for (const auto& observer : observers_) observer->on_note_deleted(connection, change);
    }

private:
    std::vector<std::shared_ptr<NoteObserver>> observers_;
};

}  // namespace kov::storage
