// The writing log against a real database: streak notifications count days in
// the zone of the user's last report request.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/modules.hpp"
#include "common/utc_time.hpp"
#include "db/database.hpp"
#include "stats/report_zone.hpp"
#include "stats/statistics_report.hpp"
#include "stats/writing_log.hpp"
#include "support/server_process.hpp"
#include "text/search_tokenizer.hpp"

using namespace kov;

namespace {

// Stands in for the real notifier and keeps "kind: title" of each notice in order, so that a test
// can count them and compare the text.
class RecordingNotifier : public app::Notifier {
public:
    void notify(db::Connection&, const std::string&, const std::string& kind, const std::string& title,
                const std::string&) override {
        told.push_back(kind + ": " + title);
    }
    std::vector<std::string> told;
};

}  // namespace

// A streak notice is sent while a note is being saved, when no request names a zone. The log
// therefore uses the zone remembered from the user's last report, or UTC if there is none.
TEST(StatsStreaks, DaysAreCountedInTheZoneOfTheLastReport) {
    struct Case {
        const char* zone;  // nullptr: no report asked for yet (UTC)
        std::size_t streak_notices;
    };
    // 23:00, then 01:00 and 01:00 a day later in Moscow: three days there, two in UTC.
    const char* saves[] = {"2026-03-01T20:00:00Z", "2026-03-01T22:00:00Z", "2026-03-02T22:00:00Z"};
    // In Moscow the saves fall on 1, 2 and 3 March, and a run of three days is a milestone. In UTC
    // the first two share 1 March, so the run is only two days long and nothing is sent.
    for (const auto& c : {Case{"Europe/Moscow", 1}, Case{"UTC", 0}, Case{nullptr, 0}}) {
        // Each case gets a new database, or the days logged by one case would count in the next.
        // The directory is declared before the database and so outlives it.
        kov::test::TempDir dir;
        db::Migrations migrations;
        app::register_migrations(migrations);
        db::Database database({dir.path() / "kov.db", {text::register_search_tokenizer}, {}}, migrations);
        auto connection = database.acquire();
        // This has to come before the saves, because the zone is looked up as they are logged.
        if (c.zone) stats::remember_report_zone(*connection, "anna", *common::TimeZone::find(c.zone));
        RecordingNotifier notifier;
        stats::WritingLog log(notifier);
        for (const char* at : saves) {
            db::Transaction transaction(*connection);
            // The last field is the instant of the save. It is fixed here, so the streak does not
            // depend on the clock. All three saves are of one note: days are counted, not notes.
            log.on_note_saved(*connection,
                              {"anna", "n1", "Заметка", "", "слово", std::nullopt, *common::parse_iso_instant(at)});
            transaction.commit();
        }
        EXPECT_EQ(notifier.told.size(), c.streak_notices) << (c.zone ? c.zone : "none");
        // EXPECT_EQ lets the test go on after a failure, so the list is checked before its first
        // element is read.
        if (!notifier.told.empty()) {
            EXPECT_EQ(notifier.told[0], "streak: Серия: 3 дня подряд");
        }
    }
}

// Old rows know only a UTC day and hour. The migration has to turn each into one instant, which
// then can be moved to any zone.
TEST(StatsMigration, TheUtcHoursLoggedBeforeBecomeEntriesAtTheMiddleOfTheirHour) {
    kov::test::TempDir dir;
    {
        // A database as the first version of the statistics left it.
        db::Migrations first;
        // It is registered under the module name "stats" as version 1, so that the full set of
        // migrations below finds that version applied and goes on from it.
        first.add(db::Engine::sqlite, "stats", 1, R"sql(
            CREATE TABLE writing_log (user_id TEXT NOT NULL, day INTEGER NOT NULL, hour INTEGER NOT NULL,
                note_id TEXT NOT NULL, words INTEGER NOT NULL, PRIMARY KEY (user_id, day, hour, note_id)) WITHOUT ROWID;
            CREATE TABLE mood_records (user_id TEXT NOT NULL, note_id TEXT NOT NULL, day INTEGER NOT NULL,
                value INTEGER NOT NULL, label TEXT NOT NULL, current_activities TEXT NOT NULL,
                planned_activities TEXT NOT NULL, PRIMARY KEY (user_id, note_id));
            CREATE INDEX mood_records_by_day ON mood_records (user_id, day);
            -- 2026-03-01 is day 20513: 23:xx UTC there, and 09:xx on the next day.
            INSERT INTO writing_log VALUES ('anna', 20513, 23, 'n1', 5), ('anna', 20514, 9, 'n2', 7),
                                           ('anna', 20514, 9, 'n1', 1), ('boris', 20513, 1, 'n1', 4);
            INSERT INTO mood_records VALUES ('anna', 'n1', 20514, 70, 'good', '["Работа"]', '[]');
        )sql");
        // Opening the database runs the old schema and its rows. It is closed at the end of this
        // block, before the same file is opened again.
        db::Database database({dir.path() / "kov.db", {}, {}}, first);
    }
    db::Migrations migrations;
    app::register_migrations(migrations);
    // Opening the file with all migrations is the step under test, as it converts the old rows.
    db::Database database({dir.path() / "kov.db", {text::register_search_tokenizer}, {}}, migrations);
    auto connection = database.acquire();
    stats::Period days{*common::parse_day("2026-03-01"), *common::parse_day("2026-03-02")};
    auto moscow = common::TimeZone::find("Europe/Moscow");
    ASSERT_TRUE(moscow);
    // No note dates are passed, so only words and moods are checked here and the note counts would
    // be zero.
    auto report = stats::to_json(stats::build_report(days, *moscow, stats::read_writing_log(*connection, "anna", days),
                                                     {}, stats::read_moods(*connection, "anna", days)));
    // In Moscow the 23:30 UTC entry falls on 2 March, with the two of 09:30 UTC.
    EXPECT_EQ(report["points"][0]["wordCount"], 0);
    // 5 + 7 + 1 = 13. The 4 words of the other user are not read.
    EXPECT_EQ(report["points"][1]["wordCount"], 13);
    EXPECT_EQ(report["mood"]["points"][1]["entryCount"], 1);
    EXPECT_EQ(report["mood"]["topActivities"]["current"][0]["label"], "Работа");

    // The migrated entries know their notes: deleting n1 takes its 5 + 1 words away.
    RecordingNotifier notifier;
    stats::WritingLog log(notifier);
    {
        db::Transaction transaction(*connection);
        // Only the user and the note are filled in for a deletion. The words and the mood are
        // removed inside the same transaction.
        log.on_note_deleted(*connection, {"anna", "n1", {}, {}, {}, "", 0});
        transaction.commit();
    }
    auto after = stats::to_json(stats::build_report(days, *moscow, stats::read_writing_log(*connection, "anna", days),
                                                    {}, stats::read_moods(*connection, "anna", days)));
    // 13 - 6 = 7, the words of n2. Both rows of n1 are gone although they belonged to different
    // UTC days.
    EXPECT_EQ(after["points"][1]["wordCount"], 7);
    EXPECT_EQ(after["mood"]["entries"], 0);
}
