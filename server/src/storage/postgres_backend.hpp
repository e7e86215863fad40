// Notes in a PostgreSQL database that several kov-server nodes share, found
// through its text search: the words as our tokenizer splits them (ё read as
// е), stemmed by Snowball dictionaries for Russian and English without stop
// words, every word required, title and text only.
#pragma once

#include "storage/database_backend.hpp"

namespace kov::storage {

class PostgresBackend final : public DatabaseBackend {
public:
    using DatabaseBackend::DatabaseBackend;
    static void register_migrations(db::Migrations& migrations);

protected:
    std::string match_expression(const std::string& search) const override;
    db::Statement prepare_search_page(db::Connection& connection, ListOrder order, bool moved) const override;
    db::Statement prepare_save(db::Connection& connection, const std::string& title, const std::string& plain_text,
                               const std::string& entity_names) const override;
};

}  // namespace kov::storage
