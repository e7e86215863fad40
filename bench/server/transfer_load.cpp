// Export and import of a large account in process: N notes (10,000 unless
// given) of a few paragraphs with marks, a checklist and entities, exported
// to a zip, then imported into a fresh account as the Kov archive and again
// as the zip of its Markdown files alone. Reports each step's time and the
// peak memory of the process during that step (VmHWM, reset before each).
//
// Usage: kov-server-transfer-bench OUTPUT_DIR [NOTES]
#include <unistd.h>

#include <zip.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/modules.hpp"
#include "crypto/encoding.hpp"
#include "db/database.hpp"
#include "storage/database_backend.hpp"
#include "storage/note_events.hpp"
#include "text/search_tokenizer.hpp"
#include "transfer/export_archive.hpp"
#include "transfer/importer.hpp"

namespace fs = std::filesystem;
using namespace kov;
using nlohmann::json;

namespace {

// The process's peak resident memory since the last reset, in MiB.
double peak_mib() {
    // The kernel reports this value in kB. A line such as "VmHWM: 204800 kB" loses its
    // six-character label, stod skips the leading blanks and stops at the unit, and 204800 / 1024
    // gives 200 MiB.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    // Reached when the status file can't be opened or has no such line; the table then shows a
    // peak of 0.
    return 0;
}

// Writing 5 lowers the peak to the memory resident right now, not to zero, so whatever the process
// already holds counts towards the next step's figure. The temporary stream closes at the end of
// the statement, which makes the write take effect before the function returns.
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

json paragraph(const std::string& id, json runs) {
    return {{"id", id},        {"type", "paragraph"},       {"attrs", json::object()},
            {"content", runs}, {"children", json::array()}, {"annotations", json::array()}};
}

// The result depends on n alone, so runs of the same size work on the same data. Note 73 gets an
// unchecked item (73 is odd) and entity e23 (73 % 50); 10,000 notes share 50 entities, 200 notes
// to each.
std::string note_content(int n) {
    json blocks = json::array();
    // The brace depth matters: a list of key and value pairs becomes a JSON object, and one more
    // level around it makes an array holding that object, as `content` has here.
    blocks.push_back({{"id", "h"},
                      {"type", "heading"},
                      {"attrs", {{"level", 2}}},
                      {"content", {{{"text", "День " + std::to_string(n)}, {"marks", json::array()}}}},
                      {"children", json::array()},
                      {"annotations", json::array()}});
    for (int p = 0; p < 4; ++p)
        blocks.push_back(
            paragraph("p" + std::to_string(p),
                      {{{"text", "Сегодня было много дел, и вечером я записал главное: "}, {"marks", json::array()}},
                       {{"text", "встреча с командой"}, {"marks", {{{"type", "bold"}}}}},
                       {{"text", ", прогулка по парку и книга перед сном. "}, {"marks", json::array()}}}));
    blocks.push_back({{"id", "t"},
                      {"type", "todo-item"},
                      {"attrs", {{"checked", n % 2 == 0}, {"indent", 0}}},
                      {"content", {{{"text", "позвонить маме"}, {"marks", json::array()}}}},
                      {"children", json::array()},
                      {"annotations", json::array()}});
    json envelope = {
        {"format", "kov.document"},
        {"version", 1},
        {"document", {{"id", "d"}, {"version", 1}, {"blocks", blocks}, {"crossBlockAnnotations", json::array()}}},
        {"entities",
         {{{"id", "e" + std::to_string(n % 50)}, {"name", "Проект " + std::to_string(n % 50)}, {"type", "project"}}}}};
    return envelope.dump();
}

// A file that can't be opened gives an empty string, not an exception.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The archive's Markdown files alone, as another app's export would be.
std::string markdown_only(const fs::path& archive, const fs::path& out) {
    int error = 0;
    zip_t* from = zip_open(archive.c_str(), ZIP_RDONLY, &error);
    zip_t* to = zip_open(out.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (zip_int64_t i = 0; i < zip_get_num_entries(from, 0); ++i) {
        std::string name = zip_get_name(from, static_cast<zip_uint64_t>(i), 0);
        if (name == "kov.json") continue;
        // Start 0 and length -1 take the whole entry. The source only refers to the entry in
        // `from`; its data is read when `to` is closed.
        zip_source_t* source = zip_source_zip(to, from, static_cast<zip_uint64_t>(i), 0, 0, -1);
        zip_file_add(to, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    }
    // This close writes the new archive, pulling data out of `from`, so it must come before `from`
    // is closed and before the file is read back.
    zip_close(to);
    zip_close(from);
    return read_file(out);
}

struct Row {
    std::string step;
    double seconds;
    double peak;
    std::string note;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: kov-server-transfer-bench OUTPUT_DIR [NOTES]\n";
        return 2;
    }
    fs::path out_dir = argv[1];
    int notes = argc > 2 ? std::stoi(argv[2]) : 10'000;
    crypto::initialise();
    fs::path work = fs::temp_directory_path() / ("kov-transfer-bench-" + std::to_string(::getpid()));
    fs::create_directories(work);
    // Declared outside the block below, so the results outlive the database.
    std::vector<Row> rows;
    {
        // Migrations are registered before the database is constructed with them. The enclosing
        // block destroys the backend and the database before the work directory is removed.
        db::Migrations migrations;
        app::register_migrations(migrations);
        db::Database database({work / "kov.db", {text::register_search_tokenizer}, {}}, migrations);
        storage::NoteEvents events;
        auto backend = storage::make_database_backend(database, events);
        // Filling the account happens before the first timed step, so it adds to no step's time.
        for (int n = 0; n < notes; ++n)
            backend->put_note("writer", "n" + std::to_string(n),
                              {"Запись " + std::to_string(n), note_content(n), {}, {}, {}});

        // Runs one step and adds its row; the step returns the text for the result column. Steps
        // run in the order written, and the later ones need the archive that the export leaves on
        // disk.
        auto timed = [&](const std::string& step, auto&& work_step) {
            reset_peak();
            auto started = std::chrono::steady_clock::now();
            std::string note = work_step();
            double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            rows.push_back({step, seconds, peak_mib(), note});
        };
        fs::path archive = work / "export.zip";
        timed("export (GET /api/export's archive)", [&] {
            std::size_t count = transfer::write_export(*backend, "writer", archive, 0);
            return std::to_string(count) + " notes, " + std::to_string(fs::file_size(archive) / 1024) + " KiB";
        });
        timed("import of the Kov archive into a fresh account", [&] {
            transfer::ImportReport report;
            // Reading the archive from disk is part of this step's time and memory.
            auto prepared = transfer::PreparedImport::from_body(read_file(archive), "application/zip");
            prepared.run(*backend, "reader", report);
            return std::to_string(report.imported_count()) + " imported";
        });
        // Built outside the timed step, so neither the repacking nor the file read is timed,
        // unlike in the import above. The string is already in memory when the peak is reset, so
        // it counts in that step's starting level.
        std::string markdown = markdown_only(archive, work / "markdown.zip");
        timed("import of the Markdown files alone", [&] {
            transfer::ImportReport report;
            auto prepared = transfer::PreparedImport::from_body(std::move(markdown), "application/zip");
            prepared.run(*backend, "markdown-reader", report);
            return std::to_string(report.imported_count()) + " imported";
        });
    }
    fs::remove_all(work);

    std::ostringstream table;
    table << "# Export and import of " << notes << " notes (in process, SQLite)\n\n"
          << "| step | time, s | peak memory of the process, MiB | result |\n|---|---|---|---|\n";
    char line[512];
    for (const Row& row : rows) {
        // snprintf cuts a row longer than 511 characters, which would also lose its closing
        // newline, so step names and results must stay short.
        std::snprintf(line, sizeof line, "| %s | %.2f | %.0f | %s |\n", row.step.c_str(), row.seconds, row.peak,
                      row.note.c_str());
        table << line;
    }
    // Printed before the output directory is touched, so the results are shown even if creating it
    // throws.
    std::cout << table.str();
    fs::create_directories(out_dir);
    std::ofstream(out_dir / "server-transfer.md") << table.str();
    return 0;
}
