#ifndef QN_PICTURE_IMAGINGLIMITS_H
#define QN_PICTURE_IMAGINGLIMITS_H

#include <cstdint>
#include <string>

// The one decoding limit of the program. Qt refuses pictures above 128 MB of pixels by
// default, which turns away ordinary camera files; we admit up to 1 GB and still refuse a
// header that claims an absurd size before anything is allocated.
class ImagingLimits {
public:
    static constexpr int AllocationLimitMegabytes = 1024;
    // 1 GB at four bytes a pixel: 268 million pixels (a 20000 x 13000 panorama fits).
    static constexpr std::int64_t MaxPixels = std::int64_t(AllocationLimitMegabytes) * 1024 * 1024 / 4;

    // Sets Qt's reader limit for the whole process; cheap and idempotent, called by every
    // reader of the layer and by the application at start-up.
    static void Apply();

    // Throws QNImagingException PictureTooLarge (or LoadFailed for a size of zero or less)
    // for a header size that the program will not decode.
    static void CheckHeaderSize(std::int64_t width, std::int64_t height, const std::string& path);

    // The longest one picture's decode may take on a worker (DecodeDeadline).
    static constexpr double MaxDecodeSeconds = 30.0;

    // Metafiles. A metafile is a program, not a picture: a few hundred bytes can ask for
    // huge bitmaps or for drawing that takes minutes. Its picture and every bitmap it
    // decodes (drawn or kept in pattern brushes) count together against this many pixels
    // (192 MB at four bytes a pixel), or against the file's own size in bytes when that is
    // more (a large file that holds its bitmaps uncompressed); never beyond MaxPixels.
    static constexpr std::int64_t MetafileMaxPixels = std::int64_t(48) * 1024 * 1024;
    // A metafile whose drawing is estimated to take longer than this is refused before
    // anything is drawn.
    static constexpr double MetafileMaxDrawSeconds = 2.0;

    // The text chunks of a picture (its comments and metadata packets), as they inflate: Qt's
    // PNG reader keeps every one as text beside the pixels, exiv2 keeps them and parses the
    // packets among them. Beyond this many bytes the picture is refused.
    static constexpr std::int64_t MaxTextBytes = std::int64_t(32) << 20;
};

#endif
