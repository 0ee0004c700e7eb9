#ifndef QN_BENCH_SEARCHCATALOGUE_H
#define QN_BENCH_SEARCHCATALOGUE_H

// A catalogue of many pictures for the search benchmark, filled through SQLite directly.

#include <string>

namespace QNBench {

struct CatalogueShape {
    int pictures = 100000;
    int groups = 50;
    unsigned seed = 20040101;
    // The element texts in accented words of several scripts (every text not ASCII), some
    // precomposed and some with combining accents, so that the LIKE folds every row.
    bool accented = false;
};

// Creates the catalogue at path from the schema file (data/catalogue.sql), replacing any file
// there, and fills it: pictures with creation dates spread over 2000-2024 (2 % unknown, 5 %
// still new), cameras from a short list, sizes; each picture in 0-3 of the groups "Group 01"
// ...; 0-4 elements of the five kinds with one or two languages and texts drawn from a small
// vocabulary; 0-3 usages; a limit on one picture in ten. Throws std::runtime_error on failure.
void MakeSearchCatalogue(const std::string& path, const std::string& schemaPath,
                         const CatalogueShape& shape = CatalogueShape());

} // namespace QNBench

#endif
