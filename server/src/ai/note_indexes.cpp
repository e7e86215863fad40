/*
 * Keeps one in-memory similarity index per user in step with the notes table. A full load replaces
 * the map of users; after that, local saves and deletions update it from after-commit callbacks,
 * while announcements from other nodes make it read one note again, or all of them after a resync.
 * The mutex here guards the map, and each index does its own locking.
 */
#include "ai/note_indexes.hpp"

#include <algorithm>

#include "common/utf8.hpp"
#include "db/broadcast.hpp"
#include "db/database.hpp"

namespace kov::ai {

std::string note_preview(std::string_view plain_text) {
    std::string joined(plain_text);
    std::replace(joined.begin(), joined.end(), '\n', ' ');
    return common::trim(common::utf16_prefix(joined, 180));
}

// The line break between title and text keeps the title's last word from running into the text's
// first.
IndexedNote indexed_note(const std::string& note_id, const std::string& title, const std::string& plain_text) {
    return {note_id, title, note_preview(plain_text), count_stems(content_terms(title + "\n" + plain_text))};
}

namespace {

// Messages between nodes about notes (the id is the note's).
constexpr const char* kTopic = "note";

}  // namespace

void NoteIndexes::load(db::Connection& connection) {
    // The new map is built without the lock, so `for_user` is not held up while the rows are read,
    // and an exception part way leaves the old indexes in place.
    std::unordered_map<std::string, std::shared_ptr<SimilarityIndex>> users;
    auto statement = connection.prepare("SELECT user_id, id, title, plain_text FROM notes");
    while (statement.step()) {
        auto& index = users[statement.text(0)];
        if (!index) index = std::make_shared<SimilarityIndex>();
        index->put(indexed_note(statement.text(1), statement.text(2), statement.text(3)));
    }
    std::lock_guard lock(mutex_);
    users_ = std::move(users);
}

void NoteIndexes::refresh(db::Connection& connection, const std::string& user_id, const std::string& note_id) {
    auto statement = connection.prepare("SELECT title, plain_text FROM notes WHERE user_id = ?1 AND id = ?2");
    // No row means the note is gone or belongs to another user; removing a note that was not
    // indexed does nothing.
    if (statement.bind(1, user_id).bind(2, note_id).step())
        for_user(user_id)->put(indexed_note(note_id, statement.text(0), statement.text(1)));
    else
        for_user(user_id)->remove(note_id);
}

std::shared_ptr<SimilarityIndex> NoteIndexes::for_user(const std::string& user_id) {
    std::lock_guard lock(mutex_);
    // A new user's entry starts as a null pointer and is filled under the same lock, so concurrent
    // callers share one index. The returned pointer keeps that index alive even if `load` replaces
    // the map.
    auto& index = users_[user_id];
    if (!index) index = std::make_shared<SimilarityIndex>();
    return index;
}

void NoteIndexes::on_note_saved(db::Connection& connection, const storage::NoteChange& change) {
    broadcast_.send(connection, kTopic, change.user_id, change.note_id);
    // The note is indexed now and moved into the callback, because `change` is a reference that
    // may not outlive this call. The callback holds a bare `this`, so this object must still exist
    // when the commit runs it.
    connection.after_commit(
        [this, user_id = change.user_id, note = indexed_note(change.note_id, change.title, change.text)]() mutable {
            for_user(user_id)->put(std::move(note));
        });
}

void NoteIndexes::on_note_deleted(db::Connection& connection, const storage::NoteChange& change) {
    broadcast_.send(connection, kTopic, change.user_id, change.note_id);
    connection.after_commit(
        [this, user_id = change.user_id, note_id = change.note_id] { for_user(user_id)->remove(note_id); });
}

// The handlers share ownership of `indexes` but hold `database` by reference, so the database must
// outlive them. Each call acquires a connection of its own.
void follow_other_nodes(const std::shared_ptr<NoteIndexes>& indexes, db::Broadcast& broadcast, db::Database& database) {
    broadcast.on(kTopic, [indexes, &database](const std::string& user_id, const std::string& note_id) {
        auto connection = database.acquire();
        indexes->refresh(*connection, user_id, note_id);
    });
    broadcast.on_resync([indexes, &database](std::int64_t) {
        auto connection = database.acquire();
        indexes->load(*connection);
    });
}

}  // namespace kov::ai
