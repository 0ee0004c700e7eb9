#ifndef QN_IMPORT_IMPORTFILEFEEDER_H
#define QN_IMPORT_IMPORTFILEFEEDER_H

#include "import/ImportFeeder.h"
#include "import/ImportSettings.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <cstdint>
#include <memory>
#include <string>

class QNZipArchive;
class QTemporaryDir;

// The items of a file import: one per listed file; for a zip archive one per entry (entries
// always go into the repository), then one for the archive itself. The format of each picture
// (by its extension, converted as the settings ask) and what its worker does are decided here.
//
// An archive is opened and its entries walked here, one entry for each item asked for; the
// workers extract the entries themselves into a private temporary folder. An archive that
// cannot be opened gives an item that stops the run; entries that are refused give items
// that are listed and skipped.
class ImportFileFeeder : public ImportFeeder {
public:
    // overspill 1: files stay where they are, on the storage of their folder and the volume.
    // unpackArchives false takes a zip file as a picture file like any other. grow hears the
    // number of entries of each archive met, to widen the progress bar.
    ImportFileFeeder(QStringList paths, const ImportSettings& settings, int overspill, std::string volume,
                     bool unpackArchives, std::function<void(int)> grow = {});
    ~ImportFileFeeder() override;

    std::unique_ptr<ImportItem> Next() override;

private:
    std::unique_ptr<ImportItem> FileItem(const QString& path, bool overspill);
    std::unique_ptr<ImportItem> OpenArchive(const QString& path);
    std::unique_ptr<ImportItem> NextEntry();
    std::unique_ptr<ImportItem> Skipped(const QString& text) const;
    void ChooseFormat(ImportItem& item, bool overspill) const;

    QStringList m_paths;
    int m_next = 0;
    ImportSettings m_settings;
    int m_overspill;
    std::string m_volume;
    bool m_unpackArchives;
    std::function<void(int)> m_grow;

    // The archive being walked.
    std::unique_ptr<QNZipArchive> m_archive;
    QString m_archiveName;
    long m_entry = -1; // the entry under the cursor, -1 before the first
    bool m_moreEntries = false;
    int m_archivePictures = 0; // entries that are pictures, imported or not
    int m_archiveNotes = 0;    // lines of the run's list about this archive
    // The repository's free bytes when the archive was opened, and what its pictures fed so
    // far unpack to (their declared sizes).
    std::uint64_t m_archiveFree = 0;
    std::uint64_t m_archiveBytes = 0;
    std::unique_ptr<QTemporaryDir> m_extractRoot;
    long m_extractCount = 0;
};

#endif
