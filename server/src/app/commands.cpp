/*
 * Runs one subcommand from its arguments to its exit code. The command's own options are picked
 * out first and the rest go through the server's parser, so both agree on folders and defaults.
 * Backup and restore work on the SQLite file and refuse PostgreSQL, the list of copies needs only
 * the backup folder, and export and import open the database with the server's migrations and
 * tokenizer. Failures travel as exceptions to run_command, which alone turns them into messages
 * and codes.
 */
#include "app/commands.hpp"

#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app/config.hpp"
#include "app/modules.hpp"
#include "auth/accounts.hpp"
#include "common/clock.hpp"
#include "common/utc_time.hpp"
#include "crypto/encoding.hpp"
#include "db/database.hpp"
#include "images/picture.hpp"
#include "storage/attachments.hpp"
#include "storage/database_backend.hpp"
#include "storage/note_events.hpp"
#include "storage/note_links.hpp"
#include "text/search_tokenizer.hpp"
#include "transfer/backups.hpp"
#include "transfer/export_archive.hpp"
#include "transfer/importer.hpp"

namespace kov::app {

namespace fs = std::filesystem;

namespace {

const std::vector<std::string>& command_names() {
    // Keep in step with the branches of run_command: a name added only here would run as an
    // import, the last case there.
    static const std::vector<std::string> names{"backup", "restore", "backups", "export", "import"};
    return names;
}

struct CommandArgs {
    std::string name;
    Config config;
    std::optional<std::string> out;
    std::optional<std::string> user;
    std::optional<std::string> file;
};

// The command's own options; the others (--data-dir, --database, --backup-dir) are the server's.
CommandArgs parse(int argc, const char* const* argv) {
    CommandArgs args;
    // Read without a check of argc, so is_command must have returned true for these arguments.
    args.name = argv[1];
    // Stands for the program name, since parse_command_line starts reading at index 1.
    std::vector<std::string> rest{"kov-server"};
    for (int i = 2; i < argc; ++i) {
        std::string option = argv[i];
        auto value = [&](const char* name) {
            if (i + 1 >= argc) throw UsageError(std::string(name) + " needs a value");
            // Moves the loop's own index, so the value is not read again as an argument.
            return std::string(argv[++i]);
        };
        // Options are compared whole, so "--out=FILE" is refused here although the server's parser
        // splits at "=". The first argument without a leading "--" becomes the file; a second one
        // reaches the last branch and is refused.
        if (option == "--out")
            args.out = value("--out");
        else if (option == "--user")
            args.user = value("--user");
        else if (option.rfind("--", 0) != 0 && !args.file)
            args.file = option;
        else if (option == "--data-dir" || option == "--database" || option == "--backup-dir") {
            rest.push_back(option);
            rest.push_back(value(option.c_str()));
        } else
            throw UsageError(args.name + ": unknown argument '" + option + "'");
    }
    std::vector<const char*> pointers;
    // These point into the strings of `rest`, which must not change until the parser is done.
    for (const std::string& text : rest) pointers.push_back(text.c_str());
    // The environment applies as well: with PostgreSQL in KOV_DATABASE_URL, even an export needs
    // KOV_TOKEN_KEY to be set.
    args.config = parse_command_line(static_cast<int>(pointers.size()), pointers.data()).config;
    return args;
}

template <class T>
const T& require(const std::optional<T>& value, const char* what) {
    // A missing argument becomes a UsageError and so exit code 2 with the usage text. The
    // reference returned points into the caller's optional.
    if (!value) throw UsageError(what);
    return *value;
}

void require_sqlite(const Config& config) {
    if (config.database.engine == db::Engine::sqlite) return;
    // Not a UsageError: the command was well formed, so it ends with code 1 and without the usage
    // text.
    throw std::runtime_error(
        "the database is PostgreSQL: make a copy with pg_dump instead, e.g.\n"
        "  pg_dump --format=custom --file=kov.dump \"$KOV_DATABASE_URL\"\n"
        "and restore it with pg_restore --clean --dbname=\"$KOV_DATABASE_URL\" kov.dump");
}

struct OpenData {
    // Notes written here (an import) keep the links between notes in step, as saves through the server do.
    explicit OpenData(const Config& config)
        : database(open(config)),
          backend(storage::make_database_backend(database, events)),
          attachments(database, storage::make_attachment_bytes(database, config.data_dir)) {
        // Subscribed before any note is written, since the index can follow only the events sent
        // after this.
        events.subscribe(std::make_shared<storage::LinkIndex>());
        attachments.subscribe(events);
    }

    static db::Database open(const Config& config) {
        db::Migrations migrations;
        register_migrations(migrations);
        // Returned as a temporary, so it is built directly in the member and the database object
        // is neither copied nor moved.
        return db::Database({config.database.file, {text::register_search_tokenizer}, config.database.url}, migrations);
    }

    // The id of the account with that email; throws when there is none.
    std::string user_id(const std::string& email) {
        auto connection = database.acquire();
        auto statement = connection->prepare("SELECT id FROM users WHERE email = ?1");
        // The email is looked up in its normalised form, and step() giving no row means there is
        // no such account.
        if (!statement.bind(1, auth::normalise_email(email)).step())
            throw std::runtime_error("no account with the email " + email);
        return statement.text(0);
    }

    // Members are built in this order and destroyed in reverse. The backend is made from the
    // database and the events, the attachments from the database, so these two have to stay above
    // them.
    db::Database database;
    storage::NoteEvents events;
    std::unique_ptr<storage::DatabaseBackend> backend;
    storage::AttachmentCatalog attachments;
};

std::string media_type_of(const std::string& file) {
    std::string extension = fs::path(file).extension().string();
    // The cast is needed because std::tolower is undefined for negative values, which a plain char
    // may hold for non-ASCII bytes. "Notes.ZIP" thus counts as a .zip file.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".zip") return "application/zip";
    if (extension == ".md" || extension == ".markdown") return "text/markdown";
    if (extension == ".json") return "application/json";
    throw UsageError("import takes a .zip, .md or .json file");
}

int backup(const CommandArgs& args) {
    require_sqlite(args.config);
    fs::path out = require(args.out, "backup needs --out FILE");
    auto check = transfer::write_backup(args.config.database.file, out);
    std::cout << "kov-server: copy written and checked: " << out.string() << " (" << check.notes << " notes, "
              << check.accounts << " accounts)\n";
    return 0;
}

int restore(const CommandArgs& args) {
    require_sqlite(args.config);
    const std::string& file = require(args.file, "restore needs the copy to restore: restore FILE --data-dir DIR");
    // Catches a file named by KOV_DATABASE_URL as well as by --database, so the copy cannot land
    // beside the database the settings point to.
    if (args.config.database.file != args.config.data_dir / "kov.db")
        throw UsageError("restore writes DIR/kov.db: give --data-dir, not --database");
    auto check = transfer::restore_backup(file, args.config.data_dir);
    std::cout << "kov-server: restored into " << args.config.data_dir.string() << " (" << check.notes << " notes, "
              << check.accounts << " accounts)\n";
    return 0;
}

int list(const CommandArgs& args) {
    auto files = transfer::list_backups(args.config.backup_dir);
    // An empty folder is not an error: the command still returns 0.
    if (files.empty()) std::cout << "no copies in " << args.config.backup_dir.string() << "\n";
    for (const auto& file : files)
        std::cout << common::format_iso_millis(file.made_ms) << "  " << file.size << " bytes  " << file.path.string()
                  << "\n";
    return 0;
}

int export_notes(const CommandArgs& args) {
    const std::string& email = require(args.user, "export needs --user EMAIL");
    fs::path out = require(args.out, "export needs --out FILE.zip");
    OpenData data(args.config);
    // user_id runs while the arguments are evaluated, so an unknown email throws before the export
    // starts.
    std::size_t count =
        transfer::write_export(*data.backend, data.user_id(email), out, common::now_ms(), &data.attachments);
    std::cout << "kov-server: " << count << " notes exported to " << out.string() << "\n";
    return 0;
}

int import_notes(const CommandArgs& args) {
    const std::string& email = require(args.user, "import needs --user EMAIL");
    const std::string& file = require(args.file, "import needs the file to import");
    // Worked out before the file is touched, so a wrong extension is reported as bad usage even
    // for a missing file.
    std::string type = media_type_of(file);
    std::error_code ec;
    // On failure file_size returns the largest possible number and sets `ec`, so the condition
    // holds either way and `ec` chooses the message.
    if (fs::file_size(file, ec) > transfer::import_limit_bytes || ec)
        throw std::runtime_error(ec ? "cannot read " + file : file + " is larger than 512 MiB");
    std::ifstream in(file, std::ios::binary);
    std::string body(std::istreambuf_iterator<char>(in), {});
    // A file that could not be opened leaves the stream failed without eof, which is the case
    // refused here. The database is opened only after this.
    if (!in && !in.eof()) throw std::runtime_error("cannot read " + file);
    OpenData data(args.config);
    std::string user = data.user_id(email);
    auto prepared = transfer::PreparedImport::from_body(std::move(body), type, fs::path(file).filename().string());
    transfer::ImportReport report;
    images::start_pictures();
    prepared.run(*data.backend, user, report, &data.attachments);
    // Comes before the snapshot, so that the result is taken from a finished report.
    report.finish(transfer::ImportReport::State::done);
    nlohmann::json result = report.snapshot();
    std::cout << "Импортировано: " << result["imported"] << ", пропущено: " << result["skipped"] << "\n";
    for (const auto& error : result["errors"])
        std::cout << "  " << error["file"].get<std::string>() << ": " << error["message"].get<std::string>() << "\n";
    // One file with an error is enough for code 1, even when others were imported and counted
    // above.
    return result["errors"].empty() ? 0 : 1;
}

}  // namespace

bool is_command(int argc, const char* const* argv) {
    // Only the first argument is looked at, so options placed before the name make it a normal
    // server start.
    if (argc < 2) return false;
    for (const std::string& name : command_names())
        if (name == argv[1]) return true;
    return false;
}

int run_command(int argc, const char* const* argv) {
    crypto::initialise();
    try {
        CommandArgs args = parse(argc, argv);
        if (args.name == "backup") return backup(args);
        if (args.name == "restore") return restore(args);
        if (args.name == "backups") return list(args);
        if (args.name == "export") return export_notes(args);
        return import_notes(args);
    } catch (const UsageError& error) {
        // Caught ahead of the general handler, because bad usage alone prints the usage text and
        // returns 2.
        std::cerr << "kov-server: " << error.what() << "\n\n" << usage_text();
        return 2;
    } catch (const transfer::ImportRefused& error) {
        std::cerr << "kov-server: " << error.what() << "\n";
        return 1;
    } catch (const std::exception& error) {
        std::cerr << "kov-server: " << error.what() << "\n";
        return 1;
    }
}

}  // namespace kov::app
