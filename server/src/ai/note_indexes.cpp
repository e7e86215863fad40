#include "ai/note_indexes.hpp"

#include <algorithm>

#include "common/utf8.hpp"
#include "db/database.hpp"

namespace kov::ai {

std::string note_preview(std::string_view plain_text) {
    std::string joined(plain_text);
    std::replace(joined.begin(), joined.end(), '\n', ' ');
    return common::trim(common::utf16_prefix(joined, 180));
}

IndexedNote indexed_note(const std::string& note_id, const std::string& title, const std::string& plain_text) {
    return {note_id, title, note_preview(plain_text), count_stems(content_terms(title + "\n" + plain_text))};
}

void NoteIndexes::load(db::Connection& connection) {
    auto statement = connection.prepare("SELECT user_id, id, title, plain_text FROM notes");
    while (statement.step()) {
        for_user(statement.text(0))->put(indexed_note(statement.text(1), statement.text(2), statement.text(3)));
    }
}

std::shared_ptr<SimilarityIndex> NoteIndexes::for_user(const std::string& user_id) {
    std::lock_guard lock(mutex_);
    auto& index = users_[user_id];
    if (!index) index = std::make_shared<SimilarityIndex>();
    return index;
}

void NoteIndexes::on_note_saved(db::Connection& connection, const storage::NoteChange& change) {
    connection.after_commit(
        [this, user_id = change.user_id, note = indexed_note(change.note_id, change.title, change.text)]() mutable {
            for_user(user_id)->put(std::move(note));
        });
}

void NoteIndexes::on_note_deleted(db::Connection& connection, const storage::NoteChange& change) {
    connection.after_commit(
        [this, user_id = change.user_id, note_id = change.note_id] { for_user(user_id)->remove(note_id); });
}

}  // namespace kov::ai
