/*
 * Walks the codes of a run-length coded bitmap and counts finished rows, without decoding pixels.
 * The path overload reads the header first and loads the whole file just for compression 1 or 2;
 * the byte overload repeats the header tests, so it can be called alone.
 */
#include "formats/BmpRunLengthCheck.h"

#include "picture/QNImagingException.h"

#include <QFile>

#include <cstdint>
#include <cstdlib>

namespace {

// Little-endian: the bytes 28 00 00 00 give 40. The caller checks the range.
std::uint32_t Get(const QByteArray& b, qsizetype at, int bytes)
{
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= std::uint32_t(static_cast<unsigned char>(b[at + i])) << (8 * i);
    return v;
}

} // namespace

void BmpRunLengthCheck::ThrowIfCutShort(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        QN_THROW_IMAGING(QNImagingException::LoadFailed, "Cannot open picture file: " + path);
    // Only the header is read unless the bitmap is run-length coded.
    const QByteArray head = file.peek(34);
    // The compression field at offset 30 exists only in headers of 40 bytes or more.
    if (head.size() < 34 || !head.startsWith("BM") || Get(head, 14, 4) < 40)
        return;
    const std::uint32_t compression = Get(head, 30, 4);
    if (compression != 1 && compression != 2)
        return;
    // peek did not move the read position, so readAll starts at the first byte.
    ThrowIfCutShort(file.readAll(), path);
}

void BmpRunLengthCheck::ThrowIfCutShort(const QByteArray& file, const std::string& what)
{
    if (file.size() < 34 || !file.startsWith("BM") || Get(file, 14, 4) < 40)
        return;
    const std::uint32_t compression = Get(file, 30, 4);
    if (compression != 1 && compression != 2)
        return;
    const bool four = compression == 2;
    // A negative height marks a bitmap stored top-down; the number of rows is its absolute value.
    const std::int64_t height = std::llabs(static_cast<std::int32_t>(Get(file, 22, 4)));
    qsizetype at = static_cast<qsizetype>(Get(file, 10, 4));
    const qsizetype size = file.size();
    std::int64_t row = 0;
    while (row < height) {
        // Also catches a literal block or move that carried the position past the end.
        if (at + 2 > size)
            QN_THROW_IMAGING(QNImagingException::LoadFailed,
                             "Picture is cut short (its run-length data ends in row " + std::to_string(row) +
                                 " of " + std::to_string(height) + "): " + what);
        const int count = static_cast<unsigned char>(file[at]);
        const int code = static_cast<unsigned char>(file[at + 1]);
        at += 2;
        if (count > 0)
            continue; // a run
        if (code == 0) {
            ++row; // end of a row
        } else if (code == 1) {
            return; // end of the bitmap: the rest is background
        } else if (code == 2) {
            // The second byte is the move down; the move right does not affect the row count.
            if (at + 2 <= size)
                row += static_cast<unsigned char>(file[at + 1]);
            at += 2; // a move right and down
        } else {
            // That many pixels as they are, padded to a whole word.
            const qsizetype bytes = four ? (code + 1) / 2 : code;
            // Five pixels take 3 bytes in RLE4 and are padded to 4; in RLE8 they take 5, padded to
            // 6.
            at += (bytes + 1) / 2 * 2;
        }
    }
}
