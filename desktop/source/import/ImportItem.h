#ifndef QN_IMPORT_IMPORTITEM_H
#define QN_IMPORT_IMPORTITEM_H

#include "database/ImageHashEntity.h"
#include "model/values/ByteBuffer.h"
#include "model/values/DateTime.h"
#include "filecomments/DescriptiveMetadata.h"
#include "filecomments/QNImageComments.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <string>

class RasterImage;

namespace QN {
class EnumerationOption;
class Image;
class Storage;
} // namespace QN

// One entry of an import run, in list order: a picture to bring in (a file, an entry of a zip
// archive, a scanned page), or a line of the run's report that needs no work (an entry that
// is skipped, an archive that cannot be opened, the step of the archive itself).
//
// The thread that runs the import fills the first part and hands the item to a worker, which
// fills the second part (the picture's new file in the import's work folder, its comments,
// size, file times and thumbnail) and then sets done. After done the item belongs to the
// running thread again, which writes the rows and moves the file into the repository.
struct ImportItem {
    enum class Kind {
        File,         // a picture file
        ArchiveEntry, // an entry of a zip archive: the worker extracts it first
        Page,         // a scanned page held in memory
        Note          // nothing to import: only its steps, and its failure when it has one
    };
    enum class Placement {
        Copy,      // copied into the repository unchanged
        Convert,   // decoded and written into the repository in another format
        Overspill, // stays where it is; a preview goes into the repository
        SavePage,  // a page written into the repository
        None
    };

    // ---- Set before a worker sees the item
    Kind kind = Kind::Note;
    long order = 0; // place in the run
    Placement placement = Placement::None;
    // A failure ends the run (files, pages, an archive that cannot be opened) or is listed
    // and the run goes on (archive entries).
    bool stopsRun = true;
    // The user stopped the import at this item (the duplicate question's Cancel): the run
    // ends here without asking to skip it.
    bool stoppedByUser = false;
    // Steps of the progress bar once the item is written or skipped.
    int steps = 1;
    // Names the item in the failure messages ("path", "archive / entry", "Page 3").
    QString shown;
    // The path the user listed (the failure prompt names it).
    QString listed;
    // The file the picture comes from (set by the worker for an archive entry).
    std::string source;
    // Its file name without folders: the prior file name, and the overspill file name.
    std::string leaf;
    // ArchiveEntry: the archive, the entry's place in it (from 0) and its stored name; the
    // worker extracts it into extractFolder.
    std::string archive;
    long entryIndex = -1;
    std::string entryName;
    std::string extractFolder;
    // The picture's sidecar when it was extracted beside it (set by the worker).
    std::string extractedSidecar;
    // Page: the page (owned by the scanner source, only read) and its number from 0.
    const RasterImage* page = nullptr;
    int pageIndex = 0;
    // Page: the name the user entered for it, when one was.
    bool hasEnteredName = false;
    std::string enteredName;
    // The format found by the extension (or the scanner's), and the one the picture gets.
    QN::EnumerationOption* detected = nullptr;
    QN::EnumerationOption* format = nullptr;
    // Convert and SavePage: the file-format code and quality factor to write with.
    int formatCode = 0;
    int qualityFactor = 0;
    // The folder in which the worker makes the new files (the import's work folder).
    std::string workFolder;
    // Overspill: the storage's folder and volume name.
    std::string overspillFolder;
    std::string overspillVolume;
    // Nothing for a worker to do: the writer alone decides (a format the catalogue refuses).
    bool writeOnly = false;
    // Note: the failure it stands for (empty for a silent step).
    QString failure;

    // ---- Set by the worker
    std::atomic<bool> done{false};
    // The reason the picture could not be prepared (empty when it was).
    QString reason;
    // The repository's disk had no room for the picture: no later one fits, the run stops
    // here whatever the kind of item.
    bool diskFull = false;
    // The picture's new file, and an overspill picture's preview, in the work folder.
    std::string workFile;
    std::string workPreview;
    QNImageComments comments;
    // The IPTC and XMP descriptions of the comments, read here rather than by the writer on
    // the window thread (a file of a million keywords kept it for minutes).
    DescriptiveMetadata descriptions;
    bool descriptionsRead = false;
    int width = 0;
    int height = 0;
    int bits = 0;
    DateTime created;
    DateTime modified;
    unsigned int fileSize = 0;
    ByteBuffer thumbnail;
    // Seconds spent copying or converting, reading comments, headers and file times, and
    // decoding and encoding the thumbnail (and preview).
    double copySeconds = 0;
    double metadataSeconds = 0;
    double thumbnailSeconds = 0;
    // Its row of hashes (the id once the picture is stored): the content hash of the
    // picture's file as it came (empty when it could not be read), that of its own new file
    // (the converted file; else the same) and the perceptual hashes of its thumbnail.
    QN::ImageHashes hashes;

    // ---- Set by the writer
    // The duplicate question was answered "import" (or none was due): a batch handled again
    // after a stop that the user answered "go on" does not ask it again.
    bool duplicateAnswered = false;
    QN::Image* image = nullptr;
    QN::Storage* createdStorage = nullptr; // an overspill storage made for this picture
    std::string placedFile;    // the repository file the writer moved the new file to
    std::string placedPreview; // and the preview
    // What the report says about the picture's descriptions (texts cut, parts left out),
    // and about what its conversion could not carry into the new file.
    QStringList descriptionNotes;
    QStringList conversionNotes;
};

#endif
