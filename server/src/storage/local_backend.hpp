// Notes in this server's SQLite file, found through an FTS5 index kept by
// triggers and tokenized by our own stemming tokenizer.
#pragma once

#include "storage/database_backend.hpp"

namespace kov::storage {

class LocalBackend final : public DatabaseBackend {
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
