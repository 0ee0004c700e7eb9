#ifndef QN_IMAGING_QUALITYFACTORTABLE_H
#define QN_IMAGING_QUALITYFACTORTABLE_H

#include <string>

// What the writers are told for a file-format code and a quality factor.
//
// The callers speak in quality factors: for JPEG 2 is the best quality and larger numbers
// compress harder (the settings give 232 - 23 x quality, thumbnails 24, previews 32); for PNG
// the factor is the zlib level 1 to 9, with 0 for the writer's default level; other formats
// take 0. This table turns them into what Qt's writers understand.
struct WriterSettings {
    std::string qtFormat; // "jpeg", "png", "tiff", "bmp"; empty for WMF (written by hand)
    int quality = -1;     // QImageWriter::setQuality, -1 = the writer's default
    int compression = -1; // QImageWriter::setCompression, -1 = the writer's default
};

class QualityFactorTable {
public:
    // Qt JPEG quality (0 to 100) for a JPEG quality factor. The factors the program uses are
    // rows of the table; others are interpolated between rows, and factors outside 2 to 255
    // are taken as the nearest end.
    static int JpegQuality(int factor);
    // zlib level for a PNG factor: 1 to 9 as given (above 9 gives 9), 0 or less the default (-1).
    static int PngLevel(int factor);
    // Qt's PNG writer takes its level as a "quality" (level = (100 - quality) * 9 / 91):
    // the quality that gives exactly the zlib level, or -1 for the default.
    static int PngQualityForLevel(int level);
    // The factors of the settings' values (import and export): JPEG 232 - 23 x quality; PNG the
    // configured compression, 5 passed as 0.
    static int JpegQualityFactor(int quality) { return 232 - 23 * quality; }
    static int PngQualityFactor(int compression) { return compression == 5 ? 0 : compression; }
    // The whole mapping; throws QNImagingException UnknownFormatCode for an unknown code.
    static WriterSettings SettingsFor(int formatCode, int factor);

    struct JpegRow {
        int factor;
        int quality;
    };
    static const JpegRow* JpegRows(int& count);
};

#endif
