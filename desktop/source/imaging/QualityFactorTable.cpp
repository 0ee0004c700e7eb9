#include "imaging/QualityFactorTable.h"

#include "imaging/FileFormatCodes.h"
#include "picture/QNImagingException.h"

namespace {

// JPEG: the factors the program passes, each with the Qt quality it means. 232 - 23 x q for the
// settings' quality q = 0 ... 10, thumbnails 24, previews 32; the ends 2 and 255 bound the scale.
const QualityFactorTable::JpegRow kJpegRows[] = {
    {2, 100},  // quality 10: the best
    {24, 90},  // thumbnails
    {25, 89},  // quality 9
    {32, 86},  // previews
    {48, 80},  // quality 8
    {71, 72},  // quality 7
    {94, 64},  // quality 6
    {117, 56}, // quality 5
    {140, 48}, // quality 4
    {163, 40}, // quality 3
    {186, 32}, // quality 2
    {209, 24}, // quality 1
    {232, 16}, // quality 0
    {255, 8},  // the hardest compression the scale has
};
const int kJpegRowCount = sizeof(kJpegRows) / sizeof(kJpegRows[0]);

} // namespace

const QualityFactorTable::JpegRow* QualityFactorTable::JpegRows(int& count)
{
    count = kJpegRowCount;
    return kJpegRows;
}

int QualityFactorTable::JpegQuality(int factor)
{
    if (factor <= kJpegRows[0].factor)
        return kJpegRows[0].quality;
    for (int i = 1; i < kJpegRowCount; ++i) {
        const JpegRow& lo = kJpegRows[i - 1];
        const JpegRow& hi = kJpegRows[i];
        if (factor <= hi.factor) {
            // Linear between the two rows, rounded to the nearer whole quality.
            const int span = hi.factor - lo.factor;
            const int num = (factor - lo.factor) * (lo.quality - hi.quality);
            return lo.quality - (num + span / 2) / span;
        }
    }
    return kJpegRows[kJpegRowCount - 1].quality;
}

int QualityFactorTable::PngLevel(int factor)
{
    if (factor <= 0)
        return -1;
    return factor > 9 ? 9 : factor;
}

int QualityFactorTable::PngQualityForLevel(int level)
{
    if (level < 0)
        return -1;
    if (level > 9)
        level = 9;
    // Smallest q with (100 - q) * 9 / 91 == level: 100 - q = ceil(level * 91 / 9).
    return 100 - (level * 91 + 8) / 9;
}

WriterSettings QualityFactorTable::SettingsFor(int formatCode, int factor)
{
    WriterSettings s;
    switch (formatCode) {
    case FileFormatCodes::Jpeg:
    case FileFormatCodes::Jfif:
        s.qtFormat = "jpeg";
        s.quality = JpegQuality(factor);
        break;
    case FileFormatCodes::Png:
        s.qtFormat = "png";
        s.quality = PngQualityForLevel(PngLevel(factor));
        break;
    case FileFormatCodes::Tiff:
        // Lossless LZW whatever the factor: every TIFF reader takes it.
        s.qtFormat = "tiff";
        s.compression = 1;
        break;
    case FileFormatCodes::Bmp:
        s.qtFormat = "bmp";
        break;
    case FileFormatCodes::Wmf:
        break;
    default:
        QN_THROW_IMAGING(QNImagingException::UnknownFormatCode,
                         "Unknown file format code " + std::to_string(formatCode));
    }
    return s;
}
