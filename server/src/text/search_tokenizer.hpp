// The SQLite FTS5 tokenizer "kov": the shared word tokenizer with Snowball
// stems, so a full-text index matches Russian and English word forms.
#pragma once

namespace kov::db {
class Connection;
}

namespace kov::text {

// Registers the tokenizer on one connection (needed on every connection that
// reads or writes an FTS5 table declared with `tokenize='kov'`).
void register_search_tokenizer(db::Connection& connection);

}  // namespace kov::text
