/*
 * Measures the text chunks of a PNG and gathers the metadata markup in them. Calls with a path
 * open the file and pass it on to the device versions; InflatedBytes is just one number out of the
 * walk that Chunks makes through PngStructure.
 */
#include "imaging/PngTextChunks.h"

#include "imaging/MetadataPackets.h"
#include "picture/PngStructure.h"

#include <QByteArray>
#include <QFile>

std::int64_t PngTextChunks::InflatedBytes(const std::string& path, std::int64_t limit)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return InflatedBytes(file, limit);
}

std::int64_t PngTextChunks::InflatedBytes(QIODevice& file, std::int64_t limit)
{
    return Chunks(file, limit).inflatedBytes;
}

PngTextChunks::Walk PngTextChunks::Chunks(const std::string& path, std::int64_t limit)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return Walk();
    return Chunks(file, limit);
}

PngTextChunks::Walk PngTextChunks::Chunks(QIODevice& file, std::int64_t limit)
{
    Walk walk;
    // Runs during the walk, once for each piece of text handed over, so markup is a sum over them;
    // the other results are copied when the walk has ended.
    const PngStructure::Walk chunks = PngStructure::Chunks(file, limit, [&walk](const char* text, std::size_t bytes) {
        walk.markup += MetadataPackets::MarkupIn(text, bytes);
    });
    walk.inflatedBytes = chunks.inflatedBytes;
    walk.cutType = chunks.cutType;
    walk.cutLength = chunks.cutLength;
    walk.cutRoom = chunks.cutRoom;
    return walk;
}
