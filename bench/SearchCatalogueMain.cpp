// Writes the search benchmark's catalogue, so that the sqlite3 shell can run the same
// statements on the same file:
//
//   bench_search_catalogue <file> [pictures] [--accented]
//   bench_search --print-sql            (the statements of the benchmarks)
//   QN_SEARCH_CATALOGUE=<file> bench_search

#include "SearchCatalogue.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <file> [pictures] [--accented]\n", argv[0]);
        return 2;
    }
    QNBench::CatalogueShape shape;
    if (argc > 2)
        shape.pictures = std::atoi(argv[2]);
    shape.accented = argc > 3 && std::string(argv[3]) == "--accented";
    try {
        QNBench::MakeSearchCatalogue(argv[1], std::string(QN_SOURCE_ROOT_DIR) + "/data/catalogue.sql", shape);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
