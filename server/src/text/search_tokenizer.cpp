/*
 * Plugs the shared word splitter and stemmer into SQLite FTS5 as a tokenizer. Registration fetches
 * the FTS5 API of the given connection and hands it three callbacks, which SQLite then calls to
 * create, run and destroy tokenizers.
 */
#include "text/search_tokenizer.hpp"

#include <sqlite3.h>

#include <stdexcept>

#include "db/database.hpp"
#include "text/words.hpp"

namespace kov::text {
namespace {

// Holds no state; it gives FTS5 a real handle to keep and later pass to destroy.
struct Tokenizer {};

int create(void*, const char**, int, Fts5Tokenizer** out) {
    *out = reinterpret_cast<Fts5Tokenizer*>(new (std::nothrow) Tokenizer{});
    return *out ? SQLITE_OK : SQLITE_NOMEM;
}

void destroy(Fts5Tokenizer* tokenizer) { delete reinterpret_cast<Tokenizer*>(tokenizer); }

int tokenize(Fts5Tokenizer*, void* context, int, const char* text, int size,
             int (*emit)(void*, int, const char*, int, int, int)) {
    int rc = SQLITE_OK;
    try {
        for_each_word(std::string_view(text, static_cast<std::size_t>(size)), [&](const Word& word) {
            // The word loop cannot be stopped from here, so after a failed emit the remaining
            // words are skipped and the first code is kept.
            if (rc != SQLITE_OK) return;
            std::string term = stem(word.lower);
            // The offsets are those of the word in the source text, not of the shorter stem,
            // because FTS5 locates matches by them.
            rc = emit(context, 0, term.data(), static_cast<int>(term.size()), static_cast<int>(word.begin),
                      static_cast<int>(word.end));
        });
    } catch (const std::bad_alloc&) {
        return SQLITE_NOMEM;
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

fts5_api* fts5_of(db::Connection& connection) {
    fts5_api* api = nullptr;
    auto statement = connection.prepare("SELECT fts5(?1)");
    // SQLite hands the pointer over only when this type name matches; otherwise `api` stays null
    // and the check below throws.
    statement.bind_pointer(1, &api, "fts5_api_ptr");
    statement.step();
    if (!api) throw std::runtime_error("SQLite has no FTS5");
    return api;
}

}  // namespace

void register_search_tokenizer(db::Connection& connection) {
    static fts5_tokenizer methods{create, destroy, tokenize};
    fts5_api* api = fts5_of(connection);
    int rc = api->xCreateTokenizer(api, "kov", nullptr, &methods, nullptr);
    if (rc != SQLITE_OK) throw db::DbError(db::DbError::Kind::other, "cannot add the search tokenizer");
}

}  // namespace kov::text
