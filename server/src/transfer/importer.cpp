/*
 * Reads an upload and adds its notes to a user's account. PreparedImport::from_body decides from
 * media type and content what the upload is and refuses the rest; run then sends it to import_kov,
 * import_day_one or MarkdownImport. All of them save through NoteAdder, which picks another id
 * when one is taken, and collect entities in EntityCatalog, which writes the catalog only on save.
 * Outcomes go to ImportReport, whose mutex lets it be read while an import runs. Kov exports bring
 * their ids and history along; Day One and Markdown become new documents whose links are resolved
 * by title.
 */
#include "transfer/importer.hpp"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <set>

#include "common/utc_time.hpp"
#include "common/utf8.hpp"
#include "crypto/encoding.hpp"
#include "images/picture.hpp"
#include "storage/attachments.hpp"
#include "storage/backend.hpp"
#include "storage/wire.hpp"
#include "transfer/export_archive.hpp"
#include "transfer/markdown_reader.hpp"

namespace kov::transfer {

using nlohmann::json;

// ---- ImportReport ---------------------------------------------------------

void ImportReport::set_total(std::size_t total) {
    // Each method holds the lock for its whole body, so a snapshot sees counts and lists that
    // belong together.
    std::lock_guard lock(mutex_);
    total_ = total;
}

void ImportReport::imported(const std::string& note_id) {
    std::lock_guard lock(mutex_);
    notes_.push_back(note_id);
    ++done_;
}

void ImportReport::skipped() {
    std::lock_guard lock(mutex_);
    ++skipped_;
    ++done_;
}

void ImportReport::failed_file(const std::string& file, const std::string& message) {
    std::lock_guard lock(mutex_);
    errors_.emplace_back(file, message);
    ++done_;
}

void ImportReport::finish(State state) {
    std::lock_guard lock(mutex_);
    state_ = state;
    // Lifts the count to the total on success, so progress reaches the end even when fewer
    // outcomes were reported; max keeps a higher count from falling.
    if (state == State::done) done_ = std::max(done_, total_);
}

json ImportReport::snapshot() const {
    std::lock_guard lock(mutex_);
    json errors = json::array();
    for (const auto& [file, message] : errors_) errors.push_back({{"file", file}, {"message", message}});
    const char* state = state_ == State::running ? "running" : state_ == State::done ? "done" : "failed";
    return {{"state", state},      {"done", done_},    {"total", total_}, {"imported", notes_.size()},
            {"skipped", skipped_}, {"errors", errors}, {"notes", notes_}};
}

ImportReport::State ImportReport::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

std::size_t ImportReport::imported_count() const {
    std::lock_guard lock(mutex_);
    return notes_.size();
}

std::size_t ImportReport::skipped_count() const {
    std::lock_guard lock(mutex_);
    return skipped_;
}

namespace {

constexpr const char* unknown_json = "JSON не похож на экспорт Kov или Day One.";

// The top bits of the lead byte give the length: 0xD0 starts two bytes, 0xE2 three and 0xF0 four.
// A continuation byte in lead position gets length 0 and fails, as does a sequence cut off by the
// end of the text. Empty text passes.
bool valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 0x2) return false;
        i += length;
    }
    return true;
}

std::string fresh_note_id() { return "imported-" + crypto::hex_encode(crypto::random_bytes(10)); }

// Wraps blocks in the envelope that document_of_content recognises. An empty entity list and a
// null mood leave their members out, so a note without them stores no empty fields.
std::string envelope_of(json blocks, const json& entities, const json& mood = nullptr) {
    json envelope = {{"format", "kov.document"},
                     {"version", 1},
                     {"document",
                      {{"id", fresh_note_id()},
                       {"version", 1},
                       {"blocks", std::move(blocks)},
                       {"crossBlockAnnotations", json::array()}}}};
    if (entities.is_array() && !entities.empty()) envelope["entities"] = entities;
    if (!mood.is_null()) envelope["mood"] = mood;
    return envelope.dump();
}

// Titles that differ only in case or in runs of spaces get the same key. Planned notes, stored
// notes and link targets all have to go through it, or links would miss their notes.
std::string lower_key(const std::string& text) { return common::to_lower(common::collapse_whitespace(text)); }

// The content without the ids its document gives blocks and annotations,
// which an import makes afresh each time.
json without_ids(const std::string& content) {
    json value = json::parse(content, nullptr, false);
    std::vector<json*> pending{&value};
    while (!pending.empty()) {
        json* node = pending.back();
        pending.pop_back();
        if (node->is_object()) {
            // Erased before the children are queued, since a queued pointer to a removed member
            // would dangle. This takes the ids at every level, so entities that differ only by id
            // compare equal as well.
            node->erase("id");
            node->erase("blockId");
            for (auto& [key, child] : node->items()) pending.push_back(&child);
        } else if (node->is_array()) {
            for (json& child : *node) pending.push_back(&child);
        }
    }
    return value;
}

bool same_content(const std::string& stored, const std::string& imported) {
    // The plain comparison also serves stored text that is not JSON: below, text that does not
    // parse is never taken as equal, so it matches only byte for byte.
    if (stored == imported) return true;
    json a = without_ids(stored);
    return !a.is_discarded() && a == without_ids(imported);
}

// Adds notes without touching the ones there.
class NoteAdder {
public:
    NoteAdder(storage::StorageBackend& backend, const std::string& user) : backend_(backend), user_(user) {}

    // The id the note was saved under, or empty when the same note is there.
    // `entry_ms` is the day the note is about (its creation when absent).
    std::string add(const std::string& preferred_id, const std::string& title, const std::string& content,
                    std::optional<std::int64_t> created_ms, std::optional<std::int64_t> entry_ms = std::nullopt) {
        storage::NoteInput input{title, content, std::nullopt, created_ms, entry_ms ? entry_ms : created_ms};
        // Three cases follow for a usable id. The same title and content under it means nothing is
        // saved; a free id is used; an id held by a different note leads on to a fresh one, so the
        // stored note stays and the import gets a copy of its own. Only the note under this id is
        // compared, not others with the same title.
        if (storage::valid_note_id(preferred_id)) {
            auto existing = backend_.get_note(user_, preferred_id);
            if (existing && existing->title == title && same_content(existing->content, content)) return {};
            if (!existing && save(preferred_id, input)) return preferred_id;
        }
        // An id that cannot be saved under is dropped for another random one until a save goes
        // through.
        for (;;) {
            std::string id = fresh_note_id();
            if (save(id, input)) return id;
        }
    }

private:
    bool save(const std::string& id, const storage::NoteInput& input) {
        return backend_.put_note(user_, id, input).outcome == storage::PutResult::Outcome::saved;
    }

    storage::StorageBackend& backend_;
    // A reference: the caller's string must outlive this object.
    const std::string& user_;
};

// The user's entity catalog, added to as tags and entities are met.
class EntityCatalog {
public:
    EntityCatalog(storage::StorageBackend& backend, const std::string& user) : backend_(backend), user_(user) {
        list_ = backend.get_catalog(user, storage::Catalog::entities);
        if (!list_.is_array()) list_ = json::array();
        for (std::size_t i = 0; i < list_.size(); ++i) remember(i);
    }

    // The catalog's entity of that name and type, added when missing.
    json entity(const std::string& name, const std::string& type, const std::string& category_id = "") {
        // Looks up by type and name without regard to case or spacing, so "My  Book" and "my book"
        // of one type are one entity, and the spelling met first stays. The same name under
        // another type is a separate entity.
        std::string clean = common::collapse_whitespace(name);
        auto found = by_key_.find(type + "\n" + common::to_lower(clean));
        if (found != by_key_.end()) return list_[found->second];
        json entity = {
            {"id", "entity-" + crypto::hex_encode(crypto::random_bytes(8))}, {"name", clean}, {"type", type}};
        if (!category_id.empty()) entity["categoryId"] = category_id;
        list_.push_back(entity);
        remember(list_.size() - 1);
        changed_ = true;
        return entity;
    }

    // Adds an entity kept with its id (a Kov archive's), unless its id or its name is there.
    void merge(const json& entity) {
        if (!entity.is_object() || !entity.contains("id") || !entity["id"].is_string()) return;
        if (ids_.count(entity["id"].get<std::string>())) return;
        std::string key = entity.value("type", std::string()) + "\n" +
                          common::to_lower(common::collapse_whitespace(entity.value("name", std::string())));
        if (by_key_.count(key)) return;
        list_.push_back(entity);
        remember(list_.size() - 1);
        changed_ = true;
    }

    void save() {
        // Writes the whole list back, and only after a change, so an import that met nothing new
        // leaves the catalog alone.
        if (changed_) backend_.put_catalog(user_, storage::Catalog::entities, list_);
        changed_ = false;
    }

private:
    void remember(std::size_t index) {
        const json& entity = list_[index];
        if (!entity.is_object()) return;
        if (entity.contains("id") && entity["id"].is_string()) ids_.insert(entity["id"].get<std::string>());
        // emplace leaves the first position in place when two entries share type and name.
        by_key_.emplace(entity.value("type", std::string()) + "\n" +
                            common::to_lower(common::collapse_whitespace(entity.value("name", std::string()))),
                        index);
    }

    storage::StorageBackend& backend_;
    const std::string& user_;
    json list_;
    std::set<std::string> ids_;
    // Holds positions in list_, which stay right because entries are only ever added at its end.
    std::map<std::string, std::size_t> by_key_;
    bool changed_ = false;
};

std::optional<std::int64_t> time_of(const YAML::Node& node) {
    if (!node || !node.IsScalar()) return std::nullopt;
    std::string text = common::trim(node.as<std::string>());
    // Turns "2024-05-01 10:20" into "2024-05-01T10:20": index 10 is the first character after a
    // ten-character date. A bare date is left as it is.
    if (text.size() > 10 && text[10] == ' ') text[10] = 'T';
    return common::parse_iso_instant(text);
}

std::vector<std::string> tags_of(const YAML::Node& node) {
    std::vector<std::string> tags;
    // Trims, drops one leading # and ignores what is empty, so "#" alone adds nothing.
    auto add = [&tags](std::string tag) {
        tag = common::trim(tag);
        if (!tag.empty() && tag.front() == '#') tag.erase(0, 1);
        if (!tag.empty()) tags.push_back(tag);
    };
    if (!node) return tags;
    if (node.IsSequence()) {
        for (const YAML::Node& item : node)
            if (item.IsScalar()) add(item.as<std::string>());
    } else if (node.IsScalar()) {
        // One string holds several tags: "work, #home" is cut at the comma and at the space into
        // "work", an empty piece that add ignores, and "home". Items of a real list are not cut,
        // so a tag there may contain spaces.
        std::string text = node.as<std::string>();
        std::size_t start = 0;
        while (start <= text.size()) {
            std::size_t end = text.find_first_of(", ", start);
            add(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    return tags;
}

// One Markdown file read with its front matter, ready to be saved.
struct MarkdownFile {
    std::string title;
    std::optional<std::int64_t> created_ms;
    MarkdownNote note;
    std::vector<std::string> tags;
    std::vector<std::pair<std::string, std::string>> entities;  // name, type from front matter
};

std::string stem_of(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::size_t dot = name.find_last_of('.');
    // Only the last ending goes: "notes/a.b.md" gives "a.b". A name whose only dot comes first,
    // like ".md", stays whole.
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// Fills gaps in a fixed order. The title comes from the front matter, else the first heading, else
// the file name; the time from created, else date, else the archive's file time, where 0 means
// none.
MarkdownFile read_markdown_file(const std::string& text, const std::string& path, std::int64_t entry_mtime_ms) {
    MarkdownFile file;
    file.note = read_markdown(text);
    YAML::Node front;
    if (!file.note.front_matter.empty()) {
        try {
            front = YAML::Load(file.note.front_matter);
        } catch (const YAML::Exception&) {
            // Front matter that is not valid YAML is dropped and the note is imported without it.
            front = YAML::Node();
        }
    }
    if (front && front.IsMap()) {
        if (front["title"] && front["title"].IsScalar()) file.title = common::trim(front["title"].as<std::string>());
        file.created_ms = time_of(front["created"]);
        if (!file.created_ms) file.created_ms = time_of(front["date"]);
        file.tags = tags_of(front["tags"]);
        if (front["entities"] && front["entities"].IsSequence()) {
            for (const YAML::Node& entity : front["entities"]) {
                if (!entity.IsMap() || !entity["name"] || !entity["name"].IsScalar()) continue;
                std::string type =
                    entity["type"] && entity["type"].IsScalar() ? entity["type"].as<std::string>() : "other";
                static const std::set<std::string> types{"book", "project", "person", "note", "other"};
                file.entities.emplace_back(entity["name"].as<std::string>(), types.count(type) ? type : "other");
            }
        }
    }
    if (file.title.empty()) file.title = file.note.first_heading;
    if (file.title.empty()) file.title = stem_of(path);
    if (!file.created_ms && entry_mtime_ms > 0) file.created_ms = entry_mtime_ms;
    for (const std::string& tag : file.note.tags) file.tags.push_back(tag);
    return file;
}

bool is_markdown_path(const std::string& name) {
    std::string lower = common::to_lower(name);
    auto ends = [&lower](std::string_view suffix) {
        return lower.size() >= suffix.size() && lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    if (!ends(".md") && !ends(".markdown")) return false;
    // Settings folders of other apps (`.obsidian/`, `__MACOSX/`) hold no notes.
    std::size_t start = 0;
    // Looks at the start of each path part, so a hidden folder at any depth counts:
    // "notes/.trash/a.md" is left out, and so is a file whose own name starts with a dot.
    while (start < name.size()) {
        if (name[start] == '.' || name.compare(start, 8, "__MACOSX") == 0) return false;
        std::size_t slash = name.find('/', start);
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return true;
}

// Markdown files to notes: titles are known first, so that links between the
// imported notes resolve whichever comes first.
class MarkdownImport {
public:
    MarkdownImport(storage::StorageBackend& backend, const std::string& user, ImportReport& report)
        : report_(report), adder_(backend, user), catalog_(backend, user) {
        // Titles already stored are read once, before this import adds its own, so that links can
        // also point at older notes.
        backend.each_note(user, [this](const storage::StoredNote& note) {
            existing_titles_.emplace(lower_key(note.title), note.id);
        });
    }

    // Reserves an id for the title before any note is saved.
    void plan(const std::string& title, const std::string& id = fresh_note_id()) {
        // With a title planned twice, the first id stays and links by that title go to it.
        planned_.emplace(lower_key(title), id);
    }

    // Saves the note under `id` when it is free, else under the title's planned id.
    void add(const MarkdownFile& file, const std::string& id_wanted = "") {
        json blocks = file.note.blocks;
        // A planned note wins over a stored one with the same title, so links inside an import
        // stay within it. An empty string means that no note has the title.
        resolve_note_links(blocks, [this](const std::string& title) {
            std::string key = lower_key(title);
            if (auto found = planned_.find(key); found != planned_.end()) return found->second;
            if (auto found = existing_titles_.find(key); found != existing_titles_.end()) return found->second;
            return std::string();
        });
        json entities = json::array();
        for (const auto& [name, type] : file.entities) entities.push_back(catalog_.entity(name, type));
        for (const std::string& tag : file.tags) entities.push_back(catalog_.entity(tag, "other"));
        // A tag may be repeated or name an entity already listed; both lead to the same catalog
        // entry, so repeats are recognised by id and the first is kept.
        json unique = json::array();
        std::set<std::string> seen;
        for (const json& entity : entities)
            if (seen.insert(entity["id"].get<std::string>()).second) unique.push_back(entity);
        std::string content = envelope_of(std::move(blocks), unique);
        std::string wanted = id_wanted;
        // Two files with the same title share one planned id: the first takes it, and for the
        // second NoteAdder finds the id in use and saves under a fresh one, or skips it when the
        // content is the same.
        if (wanted.empty() && planned_.count(lower_key(file.title))) wanted = planned_[lower_key(file.title)];
        std::string id = adder_.add(wanted, file.title, content, file.created_ms);
        if (id.empty())
            report_.skipped();
        else
            report_.imported(id);
    }

    // Has to follow the last add: until then, entities new to the catalog are only in memory and
    // in the saved notes.
    void finish() { catalog_.save(); }

private:
    ImportReport& report_;
    NoteAdder adder_;
    EntityCatalog catalog_;
    std::map<std::string, std::string> planned_;
    std::multimap<std::string, std::string> existing_titles_;
};

std::string message_of(const std::exception& error) {
    // Only ImportRefused carries a text meant for the user; other exceptions get a general
    // sentence, so their own wording does not end up in the report.
    if (dynamic_cast<const ImportRefused*>(&error) != nullptr) return error.what();
    if (dynamic_cast<const YAML::Exception*>(&error) != nullptr) return "Не удалось прочитать заголовок файла.";
    return "Не удалось импортировать файл.";
}

// An ISO time member to the millisecond, or nothing.
std::optional<std::int64_t> instant_member(const json& object, const char* name) {
    auto found = object.find(name);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    const std::string& text = found->get_ref<const std::string&>();
    auto instant = common::parse_iso_instant(text);
    if (!instant) return std::nullopt;
    // Seconds come from the parser; the milliseconds it leaves are read here.
    std::size_t dot = text.find('.', 10);
    // For "2024-05-01T10:20:30.123Z" the dot is at 19 and 123 is added to the whole seconds. An
    // instant that already has milliseconds fails the last test, so they are not added twice.
    // Fewer than three digits after the dot are ignored.
    if (dot != std::string::npos && dot + 4 <= text.size() && std::isdigit(static_cast<unsigned char>(text[dot + 1])) &&
        std::isdigit(static_cast<unsigned char>(text[dot + 2])) &&
        std::isdigit(static_cast<unsigned char>(text[dot + 3])) && *instant % 1000 == 0)
        *instant += std::stoi(text.substr(dot + 1, 3));
    return instant;
}

// The revisions an archived note carries, oldest first, as they were kept
// (a kind this server does not know becomes "import"); nothing when the
// archive has no history for it.
std::optional<std::vector<storage::Revision>> archived_history(const json& note) {
    auto list = note.find("revisions");
    if (list == note.end() || !list->is_array() || list->empty()) return std::nullopt;
    std::vector<storage::Revision> revisions;
    // The archive lists the newest first, so reading from the end gives the order wanted.
    for (auto entry = list->rbegin(); entry != list->rend(); ++entry) {
        if (!entry->is_object() || !entry->contains("title") || !(*entry)["title"].is_string() ||
            !entry->contains("content") || !(*entry)["content"].is_string())
            continue;
        auto saved_at = instant_member(*entry, "savedAt");
        // A revision without a readable time, title or content is left out and the others are
        // kept.
        if (!saved_at) continue;
        storage::Revision revision;
        revision.title = (*entry)["title"].get<std::string>();
        revision.content = (*entry)["content"].get<std::string>();
        revision.saved_at_ms = *saved_at;
        auto version = entry->find("version");
        revision.version = version != entry->end() && version->is_number_integer() ? version->get<std::int64_t>() : 0;
        std::string kind = entry->value("kind", std::string());
        bool known = kind == storage::revision_save || kind == storage::revision_restore ||
                     kind == storage::revision_conflict || kind == storage::revision_import;
        revision.kind = known ? kind : std::string(storage::revision_import);
        revisions.push_back(std::move(revision));
    }
    // Nothing usable counts as no history, so the caller does not replace the note's history with
    // an empty one.
    if (revisions.empty()) return std::nullopt;
    return revisions;
}

// A Kov export: notes keep their ids when free; catalogs merge by id.
// The pictures a Kov archive lists under `attachments`, kept under the ids its
// notes name them by; a file missing or not a picture is reported, not fatal.
void import_attachments(const json& index, const ZipInput& zip, storage::AttachmentCatalog& attachments,
                        const std::string& user, ImportReport& report) {
    const json list = index.value("attachments", json::array());
    if (!list.is_array()) return;
    for (const json& entry : list) {
        if (!entry.is_object() || !entry.contains("file") || !entry["file"].is_string()) continue;
        std::string file = entry["file"].get<std::string>();
        const ZipEntry* found = zip.find(file);
        auto type = images::picture_type_of(entry.value("type", std::string()));
        if (found == nullptr || !type) {
            report.failed_file(file, "Изображение не найдено в архиве или его тип не поддерживается.");
            continue;
        }
        try {
            attachments.restore(user, entry.value("id", std::string()), zip.read(*found), *type,
                                entry.value("name", std::string()));
        } catch (const images::InvalidPicture&) {
            report.failed_file(file, "Файл не удалось прочитать как изображение.");
        }
    }
}

// A JSON export read with the top-level `notes` handed one at a time to
// `each` (when given) and dropped, so that a large export is never held
// whole; the rest of it, and how many notes it had.
struct JsonExport {
    json rest;
    std::size_t notes = 0;
};

JsonExport read_json_export(const std::string& text, const std::function<void(const json&)>& each) {
    JsonExport result;
    std::string top_key;
    auto callback = [&](int depth, json::parse_event_t event, json& parsed) {
        // Depth 1 holds the keys of the outermost object and depth 2 the items of its lists. Keys
        // inside a note come at a greater depth, so top_key still says notes when a note ends,
        // even if the note has a member called that.
        if (depth == 1 && event == json::parse_event_t::key) top_key = parsed.get<std::string>();
        if (depth == 2 && top_key == "notes" && event == json::parse_event_t::object_end) {
            ++result.notes;
            if (each) each(parsed);
            // Returning false drops the note from the result, which keeps only an empty notes
            // list.
            return false;
        }
        return true;
    };
    // Parsed without exceptions, so broken text gives a discarded value. By then each may have
    // received notes from before the break; a reading without it shows first whether the text is
    // whole.
    result.rest = json::parse(text, callback, false);
    if (result.rest.is_discarded()) throw ImportRefused("Файл JSON повреждён.");
    return result;
}

void import_kov(const std::string& text, storage::StorageBackend& backend, const std::string& user,
                ImportReport& report) {
    // A first reading counts the notes and keeps the catalogs; the second adds the notes.
    const JsonExport scanned = read_json_export(text, nullptr);
    // The first reading has been through the whole text, so broken JSON is refused before this
    // function stores anything.
    const json& index = scanned.rest;
    report.set_total(scanned.notes);
    NoteAdder adder(backend, user);
    EntityCatalog catalog(backend, user);
    for (const json& entity : index.value("entities", json::array())) catalog.merge(entity);
    catalog.save();
    json categories = backend.get_catalog(user, storage::Catalog::categories);
    std::set<std::string> category_ids;
    for (const json& category : categories)
        if (category.is_object() && category.contains("id") && category["id"].is_string())
            category_ids.insert(category["id"].get<std::string>());
    bool categories_changed = false;
    for (const json& category : index.value("categories", json::array())) {
        if (!category.is_object() || !category.contains("id") || !category["id"].is_string()) continue;
        // insert fails for an id already there, so the user's own category stays as it is, and an
        // id repeated in the archive is added once.
        if (category_ids.insert(category["id"].get<std::string>()).second) {
            categories.push_back(category);
            categories_changed = true;
        }
    }
    if (categories_changed) backend.put_catalog(user, storage::Catalog::categories, categories);
    for (const json& activity : index.value("activities", json::array())) {
        if (!activity.is_object() || !activity.contains("label") || !activity["label"].is_string()) continue;
        std::string kind = activity.value("kind", std::string("current"));
        if (kind != "current" && kind != "planned") continue;
        std::string label = common::collapse_whitespace(activity["label"].get<std::string>());
        if (label.empty()) continue;
        bool created = false;
        backend.add_mood_activity(user, label, kind, created);
    }
    read_json_export(text, [&](const json& note) {
        std::string name = note.value("title", std::string("?"));
        if (!note.contains("content") || !note["content"].is_string() || !note.contains("title") ||
            !note["title"].is_string()) {
            report.failed_file("kov.json: " + name, "У заметки нет заголовка или содержимого.");
            return;
        }
        std::string id = adder.add(note.value("id", std::string()), note["title"].get<std::string>(),
                                   note["content"].get<std::string>(), instant_member(note, "createdAt"),
                                   instant_member(note, "entryDate"));
        if (id.empty()) {
            report.skipped();
            return;
        }
        // Only a note just added gets here, so the history of a note that was already there is not
        // replaced.
        if (auto history = archived_history(note)) backend.replace_history(user, id, *history);
        report.imported(id);
    });
}

bool is_day_one(const json& value) {
    if (!value.is_object() || !value.contains("entries") || !value["entries"].is_array()) return false;
    // all_of is true for an empty list, so a journal without entries is accepted and imports
    // nothing. Each entry has to be an object, as import_day_one asks it for members by name.
    return std::all_of(value["entries"].begin(), value["entries"].end(),
                       [](const json& entry) { return entry.is_object(); });
}

bool is_kov_export(const json& value) { return value.is_object() && value.value("format", "") == export_format; }

// Day One entries: the first line is the title, the rest the text.
void import_day_one(const json& journal, storage::StorageBackend& backend, const std::string& user,
                    ImportReport& report) {
    const json& entries = journal["entries"];
    report.set_total(entries.size());
    MarkdownImport import(backend, user, report);
    // Holds title and body per entry, in the order of entries, so the second loop finds them by
    // the same index. All titles have to be planned before the first note is saved, or links to
    // later entries would not resolve.
    std::vector<std::pair<std::string, std::string>> split;
    for (const json& entry : entries) {
        std::string text = entry.value("text", std::string());
        // Photos are named by their moment; the files are photos/<md5>.<type>.
        if (entry.contains("photos") && entry["photos"].is_array()) {
            for (const json& photo : entry["photos"]) {
                if (!photo.is_object()) continue;
                std::string moment = "dayone-moment://" + photo.value("identifier", std::string());
                std::string file =
                    "photos/" + photo.value("md5", std::string()) + "." + photo.value("type", std::string("jpeg"));
                for (std::size_t at = text.find(moment); at != std::string::npos;
                     at = text.find(moment, at + file.size()))
                    text.replace(at, moment.size(), file);
            }
        }
        std::size_t newline = text.find('\n');
        // The line "## Trip" becomes the title "Trip". Without a line break newline is npos, the
        // whole text is the title and the body is empty.
        std::string first = common::trim(text.substr(0, newline));
        while (!first.empty() && first.front() == '#') first.erase(0, 1);
        std::string title = common::trim(first);
        std::string body = newline == std::string::npos ? std::string() : text.substr(newline + 1);
        split.emplace_back(title, body);
        // The id is built from the entry's uuid, so a second import of the same journal asks for
        // the same id and NoteAdder can recognise the note. An id that storage would not accept is
        // replaced by a random one.
        std::string uuid = entry.value("uuid", std::string());
        import.plan(title, storage::valid_note_id("dayone-" + uuid) ? "dayone-" + uuid : fresh_note_id());
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const json& entry = entries[i];
        std::string label = entry.value("uuid", "запись " + std::to_string(i + 1));
        try {
            // No file is behind an entry, so it passes 0 for no file time; title and time found by
            // the reader are then replaced with the journal's own.
            MarkdownFile file = read_markdown_file(split[i].second, label, 0);
            file.title = split[i].first.empty() ? "Без названия" : split[i].first;
            file.created_ms = common::parse_iso_instant(entry.value("creationDate", std::string()));
            if (entry.contains("tags") && entry["tags"].is_array())
                for (const json& tag : entry["tags"])
                    if (tag.is_string()) file.tags.push_back(tag.get<std::string>());
            std::string uuid = entry.value("uuid", std::string());
            import.add(file, storage::valid_note_id("dayone-" + uuid) ? "dayone-" + uuid : "");
        } catch (const std::exception& error) {
            report.failed_file(label, message_of(error));
        }
    }
    import.finish();
}

json parse_json_entry(const std::string& text) {
    json value = json::parse(text, nullptr, false);
    if (value.is_discarded()) throw ImportRefused("Файл JSON повреждён.");
    return value;
}

}  // namespace

PreparedImport PreparedImport::from_body(std::string body, const std::string& media_type,
                                         const std::string& file_name) {
    PreparedImport prepared;
    prepared.file_name_ = file_name;
    // Cuts off parameters: "Text/Plain; charset=utf-8" becomes "text/plain". Without a semicolon
    // the whole type is kept.
    std::string type = common::to_lower(common::trim(media_type.substr(0, media_type.find(';'))));
    if (type == "application/zip" || type == "application/x-zip-compressed") {
        prepared.zip_ = std::make_shared<ZipInput>(std::move(body));
        // kov.json decides first, so an archive from write_export is read from it and not from the
        // Markdown files it also holds.
        if (prepared.zip_->find("kov.json") != nullptr) {
            prepared.kind_ = Kind::kov_archive;
            prepared.json_entry_ = "kov.json";
            if (!is_kov_export(read_json_export(prepared.zip_->read(*prepared.zip_->find("kov.json")), nullptr).rest))
                throw ImportRefused("kov.json в архиве не является экспортом Kov.");
            return prepared;
        }
        bool markdown = false;
        for (const ZipEntry& entry : prepared.zip_->entries()) {
            if (is_markdown_path(entry.name)) markdown = true;
            std::string lower = common::to_lower(entry.name);
            bool top_json = lower.find('/') == std::string::npos && lower.size() > 5 &&
                            lower.compare(lower.size() - 5, 5, ".json") == 0;
            // Only files at the top level are tried, and none after the first that qualifies,
            // since each attempt parses a whole file.
            if (top_json && prepared.json_entry_.empty() && is_day_one(parse_json_entry(prepared.zip_->read(entry))))
                prepared.json_entry_ = entry.name;
        }
        if (!prepared.json_entry_.empty()) {
            prepared.kind_ = Kind::day_one_zip;
            return prepared;
        }
        if (!markdown) throw ImportRefused("В архиве нет ни kov.json, ни файлов Markdown, ни экспорта Day One.");
        prepared.kind_ = Kind::markdown_zip;
        return prepared;
    }
    if (type == "text/markdown" || type == "text/x-markdown" || type == "text/plain") {
        if (!valid_utf8(body)) throw ImportRefused("Файл Markdown должен быть в кодировке UTF-8.");
        prepared.kind_ = Kind::markdown_file;
        prepared.text_ = std::move(body);
        return prepared;
    }
    if (type == "application/json") {
        // This reading leaves the notes out but keeps a journal's entries, which is enough to tell
        // the two formats apart. The body is moved only after the check.
        json value = read_json_export(body, nullptr).rest;
        if (is_kov_export(value))
            prepared.kind_ = Kind::kov_json;
        else if (is_day_one(value))
            prepared.kind_ = Kind::day_one_json;
        else
            throw ImportRefused(unknown_json);
        prepared.text_ = std::move(body);
        return prepared;
    }
    throw ImportRefused("Импортируются zip-архивы, файлы Markdown (.md) и JSON.");
}

void PreparedImport::run(storage::StorageBackend& backend, const std::string& user, ImportReport& report,
                         storage::AttachmentCatalog* attachments) {
    // run does not call report.finish; setting the final state is left to the caller, also when an
    // exception leaves here.
    switch (kind_) {
        case Kind::kov_archive: {
            std::string text = zip_->read(*zip_->find(json_entry_));
            // Pictures go in ahead of the notes that show them. Without a catalog they are left
            // out and the notes are still imported.
            if (attachments != nullptr)
                import_attachments(read_json_export(text, nullptr).rest, *zip_, *attachments, user, report);
            import_kov(text, backend, user, report);
            return;
        }
        case Kind::kov_json: import_kov(text_, backend, user, report); return;
        case Kind::day_one_json: import_day_one(parse_json_entry(text_), backend, user, report); return;
        case Kind::day_one_zip:
            import_day_one(parse_json_entry(zip_->read(*zip_->find(json_entry_))), backend, user, report);
            return;
        case Kind::markdown_file: {
            report.set_total(1);
            MarkdownImport import(backend, user, report);
            // Nothing is caught here: with one file, an error is the result of the whole import
            // and goes to the caller.
            MarkdownFile file = read_markdown_file(text_, file_name_, 0);
            import.plan(file.title);
            import.add(file);
            import.finish();
            return;
        }
        case Kind::markdown_zip: {
            std::vector<const ZipEntry*> files;
            for (const ZipEntry& entry : zip_->entries())
                if (is_markdown_path(entry.name)) files.push_back(&entry);
            report.set_total(files.size());
            MarkdownImport import(backend, user, report);
            // The first pass reads each file only for its title and the second reads it again, so
            // the import never holds the text of all files at once, while links can still point
            // forwards.
            for (const ZipEntry* entry : files) {
                try {
                    import.plan(read_markdown_file(zip_->read(*entry), entry->name, entry->mtime_ms).title);
                } catch (const std::exception&) {
                    // Reported when the file is added.
                }
            }
            for (const ZipEntry* entry : files) {
                try {
                    std::string text = zip_->read(*entry);
                    if (!valid_utf8(text)) throw ImportRefused("Файл должен быть в кодировке UTF-8.");
                    import.add(read_markdown_file(text, entry->name, entry->mtime_ms));
                } catch (const std::exception& error) {
                    // One unreadable file does not stop the others, and notes saved so far stay.
                    report.failed_file(entry->name, message_of(error));
                }
            }
            import.finish();
            return;
        }
    }
}

}  // namespace kov::transfer
