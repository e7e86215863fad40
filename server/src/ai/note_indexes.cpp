#include "ai/note_indexes.hpp"

#include <algorithm>

#include "db/database.hpp"
#include "text/utf8.hpp"

namespace kov::ai {

std::string notePreview(std::string_view plainText) {
    std::string joined(plainText);
    std::replace(joined.begin(), joined.end(), '\n', ' ');
    return text::trim(text::utf16_prefix(joined, 180));
}

IndexedNote indexedNote(const std::string& noteId, const std::string& title, const std::string& plainText) {
    return {noteId, title, notePreview(plainText), countStems(contentTerms(title + "\n" + plainText))};
}

void NoteIndexes::load(db::Connection& connection) {
    auto statement = connection.prepare("SELECT user_id, id, title, plain_text FROM notes");
    while (statement.step()) {
        forUser(statement.text(0))->put(indexedNote(statement.text(1), statement.text(2), statement.text(3)));
    }
}

std::shared_ptr<SimilarityIndex> NoteIndexes::forUser(const std::string& userId) {
    std::lock_guard lock(mutex_);
    auto& index = users_[userId];
    if (!index) index = std::make_shared<SimilarityIndex>();
    return index;
}

void NoteIndexes::on_note_saved(db::Connection&, const storage::NoteChange& change) {
    forUser(change.user_id)->put(indexedNote(change.note_id, change.title, change.text));
}

void NoteIndexes::on_note_deleted(db::Connection&, const storage::NoteChange& change) {
    forUser(change.user_id)->remove(change.note_id);
}

}  // namespace kov::ai
