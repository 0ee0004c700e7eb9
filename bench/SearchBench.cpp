// Searches on a catalogue of 100,000 pictures: the search entity (translation, statement, row
// callbacks, id list) against the same statement stepped through SQLite directly, the floor
// under any search layer.
//
//   bench_search [--print-sql] [--benchmark_filter=...]
//
// The catalogue is QN_SEARCH_CATALOGUE when set (made by bench_search_catalogue), otherwise
// one written into a temporary folder at start. The data-element definitions come from a copy
// of the shipped profile in that folder.

#include "SearchCatalogue.h"

#include "model/search/Search.h"
#include "model/search/SearchTerm.h"
#include "xml/XercesDataElementManager.h"
#include "xml/XercesSearchFile.h"
#include "model/exceptions/DebugSink.h"
#include "model/exceptions/QNException.h"
#include "database/Database.h"
#include "database/SearchEntity.h"
#include "database/sqlite/SQLiteDatabase.h"
#include "database/entities/SQLiteSearchEntity.h"
#include "database/sqlite/SQLiteUnicodeLike.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Scratch folder of this process. main creates it, makes it the working directory and deletes it
// at the end, so the profile copy and any catalogue generated here last for one run only.
fs::path g_dir;
fs::path g_home; // the folder the benchmark started in
// Filled in by main before any benchmark runs. RunFloor takes it as a default argument, which C++
// evaluates at each call, so the path set in main is the one used.
std::string g_catalogue;
std::string g_accentedCatalogue; // element texts all accented, made when first needed
std::unique_ptr<SQLiteDatabase> g_database;

// Builds a term without a value; the caller adds the string or integer afterwards. The category
// and key must exist in the loaded profile, because the field is dereferenced straight away.
SearchTerm MakeTerm(const std::string& category, const std::string& key, int condition)
{
    XercesDataElementManager& d = XercesDataElementManager::Instance();
    SearchTerm t;
    t.SetCategory(d.CategoryByName(category));
    t.SetField(d.FieldByKey(category, key));
    // Comes after SetField, since the value type is read back from the field just stored.
    t.SetValueType(t.GetField()->GetFieldType());
    t.SetCondition(condition);
    return t;
}

Search SimpleSearch()
{
    Search s(Search::SimpleSearch);
    s.SetMatchAll(false);
    XercesSearchFile::AddSimpleSearchWord(&s, "Anna");
    return s;
}

// A simple search of many words (more than one chain of terms), one of which finds pictures:
// the last, "Anna" (or "Zoë" on the accented catalogue, where the others are accented too).
Search ManyWords(int count = 150, bool accented = false)
{
    Search s(Search::SimpleSearch);
    // Any one match is enough. Were all words required, the filler words, which find nothing,
    // would empty the result.
    s.SetMatchAll(false);
    // One short of count, leaving room for the word that finds pictures: 150 gives word0 to
    // word148, then "Anna". A count of 1 or less leaves only that last word.
    for (int i = 0; i < count - 1; ++i)
        XercesSearchFile::AddSimpleSearchWord(&s, (accented ? "w\u00F6rd" : "word") + std::to_string(i));
    XercesSearchFile::AddSimpleSearchWord(&s, accented ? "Zo\u00EB" : "Anna");
    return s;
}

Search IdRange()
{
    Search s(Search::SearchById);
    XercesSearchFile::AddIdRangeTerms(&s, 40000, 60000);
    return s;
}

// Three terms of three forms: a column, a group subquery and a usage count.
Search Advanced()
{
    Search s(Search::AdvancedSearch);
    SearchTerm camera = MakeTerm("Technical", "MetadataTechnicalCamera", SearchTerm::Contains);
    camera.SetStringValue("Canon");
    SearchTerm group = MakeTerm("Group", "MetadataGroupName", SearchTerm::BelongsTo);
    group.SetStringValue("Group 07");
    SearchTerm usages = MakeTerm("Usage", "MetadataUsageAmount", SearchTerm::IsLessThan);
    usages.SetIntValue(2);
    s.AddTerm(camera);
    s.AddTerm(group);
    s.AddTerm(usages);
    return s;
}

Search Everything() { return Search(); }

// Translates the search without running it. The --print-sql mode calls this with no database
// connected, so it must keep working without one.
std::string SqlOf(const Search& s)
{
    SQLiteSearchEntity entity;
    entity.SetSearch(s);
    return entity.BuildSearchQuery();
}

// Times the whole path of the search entity. The Search is built by the caller, outside the loop,
// so only creating the entity, handing it the search and running it are measured.
void RunEntity(benchmark::State& state, const Search& search)
{
    std::size_t found = 0;
    for (auto _ : state) {
        std::unique_ptr<SearchEntity> entity(Database::CreateSearchEntity());
        entity->SetSearch(search);
        const std::vector<long> ids = entity->Run();
        found = ids.size();
        benchmark::DoNotOptimize(ids.data());
    }
    // Count from the last iteration. Comparing it with the counter of the matching floor shows
    // whether both found the same number of pictures.
    state.counters["ids"] = static_cast<double>(found);
}

// Callers evaluate this as an argument of RunFloor, before its timed loop, so writing the
// catalogue is not measured. The stored path makes later calls return at once, and a filter that
// leaves out the accented benchmarks avoids the work altogether.
const std::string& AccentedCatalogue()
{
    if (g_accentedCatalogue.empty()) {
        const char* given = std::getenv("QN_SEARCH_CATALOGUE_ACCENTED");
        if (given && *given) {
            // main has already moved into the scratch folder, so a relative path is joined to the
            // starting folder: "a.db" given in /work becomes /work/a.db. An absolute path replaces
            // g_home in the join.
            g_accentedCatalogue = fs::absolute(g_home / given).string();
        } else {
            g_accentedCatalogue = (g_dir / "accented.db").string();
            QNBench::CatalogueShape shape;
            shape.accented = true;
            QNBench::MakeSearchCatalogue(g_accentedCatalogue,
                                         std::string(QN_SOURCE_ROOT_DIR) + "/data/catalogue.sql", shape);
        }
    }
    return g_accentedCatalogue;
}

enum class Like { Unicode, Builtin };

// The floor: the same statement prepared and stepped on a connection of its own, with the
// same LIKE, or with SQLite's own LIKE (ASCII case folding only) for comparison.
void RunFloor(benchmark::State& state, const Search& search, Like like = Like::Unicode,
              const std::string& catalogue = g_catalogue)
{
    // Translated once, outside the loop: the floor leaves out the cost of turning a search into
    // SQL, which RunEntity includes.
    const std::string sql = SqlOf(search);
    sqlite3* db = nullptr;
    sqlite3_open_v2(catalogue.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    // SQLite functions belong to one connection, so this has to be done on db itself, and before
    // the statement is prepared.
    if (like == Like::Unicode)
        SQLiteUnicodeLike::Register(db);
    std::size_t found = 0;
    for (auto _ : state) {
        sqlite3_stmt* stmt = nullptr;
        // Prepared anew in each iteration, so SQLite's parsing and planning count towards the
        // floor along with the stepping.
        sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
        std::vector<long> ids;
        while (sqlite3_step(stmt) == SQLITE_ROW)
            ids.push_back(static_cast<long>(sqlite3_column_int64(stmt, 0)));
        // Needed in each iteration: sqlite3_close refuses to close a connection that still has
        // unfinalized statements.
        sqlite3_finalize(stmt);
        found = ids.size();
        benchmark::DoNotOptimize(ids.data());
    }
    sqlite3_close(db);
    state.counters["ids"] = static_cast<double>(found);
}

void BM_SimpleSearch(benchmark::State& s) { RunEntity(s, SimpleSearch()); }
void BM_SimpleSearchFloor(benchmark::State& s) { RunFloor(s, SimpleSearch()); }
void BM_SimpleSearch150Words(benchmark::State& s) { RunEntity(s, ManyWords()); }
void BM_SimpleSearch150WordsFloor(benchmark::State& s) { RunFloor(s, ManyWords()); }
void BM_SimpleSearch150WordsBuiltinLike(benchmark::State& s) { RunFloor(s, ManyWords(), Like::Builtin); }
void BM_SimpleSearch1000Words(benchmark::State& s) { RunEntity(s, ManyWords(1000)); }
void BM_SimpleSearch1000WordsBuiltinLike(benchmark::State& s) { RunFloor(s, ManyWords(1000), Like::Builtin); }
// Passes its own catalogue, so the accented words meet accented texts; its BuiltinLike twin
// differs only in the LIKE used.
void BM_Accented150WordsFloor(benchmark::State& s)
{
    RunFloor(s, ManyWords(150, true), Like::Unicode, AccentedCatalogue());
}
void BM_Accented150WordsBuiltinLike(benchmark::State& s)
{
    RunFloor(s, ManyWords(150, true), Like::Builtin, AccentedCatalogue());
}
void BM_IdRange(benchmark::State& s) { RunEntity(s, IdRange()); }
void BM_IdRangeFloor(benchmark::State& s) { RunFloor(s, IdRange()); }
void BM_AdvancedThreeTerms(benchmark::State& s) { RunEntity(s, Advanced()); }
void BM_AdvancedThreeTermsFloor(benchmark::State& s) { RunFloor(s, Advanced()); }
void BM_NoTerms(benchmark::State& s) { RunEntity(s, Everything()); }
void BM_NoTermsFloor(benchmark::State& s) { RunFloor(s, Everything()); }

// Registration happens during static initialisation, before main; nothing runs until main calls
// RunSpecifiedBenchmarks.
BENCHMARK(BM_SimpleSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimpleSearchFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimpleSearch150Words)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimpleSearch150WordsFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimpleSearch150WordsBuiltinLike)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimpleSearch1000Words)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimpleSearch1000WordsBuiltinLike)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Accented150WordsFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Accented150WordsBuiltinLike)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdRange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdRangeFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdvancedThreeTerms)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdvancedThreeTermsFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoTerms)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoTermsFloor)->Unit(benchmark::kMillisecond);

// Copies only the regular files at the top level of the profile; subfolders are skipped. g_dir
// must already exist. Overwriting lets a folder left behind under the same process id be reused.
void CopyProfile()
{
    for (const auto& e : fs::directory_iterator(fs::path(QN_SOURCE_ROOT_DIR) / "data" / "profile"))
        if (e.is_regular_file())
            fs::copy_file(e.path(), g_dir / e.path().filename(), fs::copy_options::overwrite_existing);
}

} // namespace

int main(int argc, char** argv)
{
    bool printSql = false;
    // The flag may stand anywhere among the arguments but must match exactly.
    for (int i = 1; i < argc; ++i)
        printSql = printSql || std::strcmp(argv[i], "--print-sql") == 0;

    // The process id keeps simultaneous runs apart: process 4321 gets qnbench-search-4321.
    g_dir = fs::temp_directory_path() / ("qnbench-search-" + std::to_string(::getpid()));
    fs::create_directories(g_dir);
    CopyProfile();
    // Taken before the change of directory, both to resolve paths from the environment and to
    // return at the end.
    const fs::path home = fs::current_path();
    g_home = home;
    fs::current_path(g_dir);
    int rc = 0;
    try {
        // Printing needs the profile for its field definitions but no catalogue, so this branch
        // neither writes nor opens one.
        if (printSql) {
            for (const Search& s : {SimpleSearch(), ManyWords(), ManyWords(150, true), IdRange(), Advanced(),
                                    Everything()})
                std::printf("%s;\n", SqlOf(s).c_str());
        } else {
            const char* given = std::getenv("QN_SEARCH_CATALOGUE");
            // A variable that is set but empty counts as unset.
            if (given && *given) {
                g_catalogue = fs::absolute(home / given).string();
            } else {
                g_catalogue = (g_dir / "catalogue.db").string();
                const auto start = std::chrono::steady_clock::now();
                QNBench::MakeSearchCatalogue(g_catalogue, std::string(QN_SOURCE_ROOT_DIR) + "/data/catalogue.sql");
                const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
                // Goes to stderr, which keeps the benchmark report on stdout free of it.
                std::fprintf(stderr, "catalogue of 100000 pictures written in %.1f s\n", took.count());
            }
            // Must be in place before Connect. "DatabasePath" yields the catalogue; any other key
            // yields a file of its own in the scratch folder, so "Other" would give Other.db
            // there.
            Database::SetSettingReader([](const std::string& key) {
                return key == "DatabasePath" ? g_catalogue : (g_dir / (key + ".db")).string();
            });
            // Kept in a global so that it outlives the benchmarks, which reach the database
            // through the static functions of Database and not through this pointer.
            g_database = std::make_unique<SQLiteDatabase>();
            Database::Connect();
            // Dropping the debug text keeps the cost of writing it out of the timings.
            QN::SetDebugSink([](const std::string&) {}); // the statement of every run
            benchmark::Initialize(&argc, argv);
            benchmark::RunSpecifiedBenchmarks();
            benchmark::Shutdown();
            Database::Disconnect();
        }
    } catch (const QN::QNException& e) {
        std::fprintf(stderr, "failed: %d %s\n", e.GetCode(), e.GetMessage().c_str());
        rc = 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        rc = 1;
    }
    // Reached after a caught failure too. The process leaves the scratch folder before deleting
    // it, and the error_code overload keeps a failed deletion from throwing or changing the exit
    // code.
    fs::current_path(home);
    std::error_code ec;
    fs::remove_all(g_dir, ec);
    return rc;
}
