#ifndef QN_DATABASE_SQLITE_SQLITEIMAGEENTITY_H
#define QN_DATABASE_SQLITE_SQLITEIMAGEENTITY_H

#include "database/DatabaseDateTime.h"
#include "database/ImageEntity.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace QN {

class SQLiteRow;

// An image record in table QNImage, and the picture statistics of the catalogue. Every
// statement failure is code 16 with SQLite's text; a column that does not convert fails with
// "bad cast". Either way the record keeps what it held before the failing statement.
class SQLiteImageEntity : public ImageEntity {
public:
    SQLiteImageEntity();
    ~SQLiteImageEntity() override;

    // Sets the record's flag (the record stays dirty), then writes that one column for the
    // record's id at once.
    void SetCataloguingComplete(bool value) override;
    // No row: the record stays unchanged.
    void Load(long id) override;
    // UPDATE of every column when stored, else INSERT (the id becomes the new row id).
    void Save() override;
    void Reload() override;
    // Deletes the picture's row only.
    void Remove() override;
    bool LoadAll() override;
    bool LoadByStatus(int status) override;
    bool Next() override;
    std::vector<std::unique_ptr<ImageEntity>> LoadMany(const std::vector<long>& ids) override;
    // Accepted pictures (status 1) created in that month of that year; an unknown month
    // counts the dates of the year whose month is unknown, an unknown year the wholly
    // unknown dates.
    int CountByCreationDate(int year, int month) override;
    int CountByStatus(int status, const std::atomic<bool>* stop = nullptr) override;
    bool AnyWithStatus(int status) override;
    // Accepted pictures per creation month, in ascending order.
    std::vector<MonthCount> GetCountsPerMonth(const std::atomic<bool>* stop = nullptr) override;
    int CountAll(const std::atomic<bool>* stop = nullptr) override;
    // The file sizes of the pictures of a status, on the repository, on the other storages
    // or both; 0 when neither is asked for, or when no picture matches.
    double SumFileSize(int status, bool inRepository, bool onOtherStorages) override;
    std::vector<long> GetIdsByStatus(int status) override;
    // The same statement with a LIMIT: SQLite stops after the first rows.
    std::vector<long> GetFirstIdsByStatus(int status, int limit) override;

private:
    // Registers the undo of what a store or removal changes in memory (id, dirty flag).
    void KeepForRollBack();
    // One row with every column converted; the codes stay numbers until the row is applied.
    struct Row {
        long id;
        int format;
        std::string camera;
        std::string scanner;
        std::string program;
        std::string overspillFileName;
        std::string priorFileName;
        int source;
        int width;
        int height;
        int priorMedium;
        int priorSize;
        int colorDepth;
        int colorSpace;
        int season;
        int light;
        int color;
        int texture;
        int status;
        int creationCountry;
        DatabaseDateTime creation;
        DatabaseDateTime import;
        DatabaseDateTime modified;
        double latitude;
        double longitude;
        double altitude;
        double direction;
        double incline;
        long storageId;
        bool preview;
        bool cataloguingComplete;
        unsigned fileSize;
    };

    static Row ReadRow(const SQLiteRow& row);
    // Sets every field through the record's setters (codes looked up now), then clears the
    // dirty flag.
    void Apply(const Row& row);
    // Refills the row cache from a whole-row select; true when any row came.
    template <typename... Args> bool LoadRows(int line, const char* format, const Args&... args);

    // The rows of LoadAll or LoadByStatus still to be stepped through by Next.
    struct Rows {
        std::vector<Row> rows;
        std::size_t cursor = 0;
    };

    // A million of these stand in the image manager: the answers of the counting and listing
    // queries are not kept here, and the row cache is made only by the entities that list.
    std::unique_ptr<Rows> m_rows;
};

} // namespace QN

using QN::SQLiteImageEntity;

#endif
