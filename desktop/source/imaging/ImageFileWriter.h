#ifndef QN_IMAGING_IMAGEFILEWRITER_H
#define QN_IMAGING_IMAGEFILEWRITER_H

#include "imaging/ProgressReporter.h"
#include "imaging/RasterImage.h"

#include <QByteArray>
#include <QImage>

#include <functional>
#include <string>

class QNImageComments;

// Saves pictures with the program's file-format codes (6 BMP, 10 and 101 JPEG, 15 WMF,
// 75 PNG, 96 TIFF) and quality factors (see QualityFactorTable). The file is written beside
// its destination and renamed over it only when complete, comments included, so a failed
// save leaves an existing file as it was. Failures are QNImagingException (SaveFailed,
// UnknownFormatCode, EmptyPicture, MetadataFailed, Cancelled).
class ImageFileWriter {
public:
    // bitsPerPixel 0 saves at the picture's own depth. comments, when given, are written into
    // this file and no other (a later save without them writes none). beforeReplace, when
    // given, is called with the whole new file (on the disk by then) just before it is renamed
    // over path, and the rename is on the disk before Save returns: a caller that records the
    // new file's bytes does so there, and what it throws leaves path as it was. A caller that
    // moves its picture in has it let go once the pixels are written, before the comments.
    static void Save(RasterImage image, const std::string& path, int formatCode,
                     int bitsPerPixel, int qualityFactor,
                     const QNImageComments* comments = nullptr,
                     const ProgressCallback& progress = {},
                     const std::function<void(const std::string& written)>& beforeReplace = {});
    // Save with the camera's data of comments read from a camera's file: its maker notes go
    // out as the camera wrote them (its own Exif block, changed in place) or are left out
    // whole, never as exiv2 would write them anew; also when exiv2 cannot write them at all.
    // Returns whether they were left out (for the caller's report). A picture moved in is let
    // go as Save lets it go, unless the comments hold maker notes (kept for a save without them).
    static bool SaveWithCameraData(RasterImage image, const std::string& path, int formatCode,
                                   int bitsPerPixel, int qualityFactor, QNImageComments& comments,
                                   const ProgressCallback& progress = {},
                                   const std::function<void(const std::string& written)>& beforeReplace = {});

    // The template of the temporary file that Save writes beside path before renaming it
    // ("." + the file name + "." + six X's for the random letters): callers that must find
    // it after a killed run note it.
    static std::string TemporaryTemplate(const std::string& path);
    // The file name that a temporary file name stands beside: a name made from TemporaryTemplate,
    // or a file that the comment writers make beside such a temporary while they fill it (the
    // same rule once more, or the JPEG segment writer's suffix); empty for any other name.
    static std::string TemporaryTarget(const std::string& name);
    // The mode of a file the program creates: 0666 less the process's file-creation mask.
    static unsigned NewFileMode();

    // The same encoding into memory (thumbnails and previews as JPEG bytes); no comments.
    static QByteArray SaveToBytes(const RasterImage& image, int formatCode, int bitsPerPixel,
                                  int qualityFactor);

    // The pixels as the writer of the format receives them at that depth: alpha composed over
    // white where the format has none, grey kept grey, 1/4/8-bit pictures indexed, 48 and 64
    // bits kept at 16 bits a channel where the format takes them.
    static QImage ConvertForFormat(const QImage& image, int formatCode, int bitsPerPixel);
};

#endif
