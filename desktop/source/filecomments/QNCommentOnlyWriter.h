#ifndef QN_FILECOMMENTS_QNCOMMENTONLYWRITER_H
#define QN_FILECOMMENTS_QNCOMMENTONLYWRITER_H

#include <functional>
#include <string>

namespace Exiv2 {
class Image;
}

// Changes the comments of a picture file whose pixels stay as they are (a copy that gets a
// description, a JPEG comment): the file is copied beside itself, the copy changed through
// exiv2 and renamed over the file only when whole. The Exif block, with a camera's maker
// notes in it, must come out byte for byte: exiv2 rewrites maker notes it decoded (a Canon
// block whose base another program shifted comes back with wrong values, Nikon custom
// settings are lost), so a write that would change the block is refused with that reason
// and the file stays as it was. The JPEG comment is written exactly as given, without the
// zero byte exiv2 puts after it. Only the file comments' sources see exiv2 here.
class QNCommentOnlyWriter {
public:
    // Sets the JPEG comment segment to exactly the text (none for an empty text). Throws
    // QNImagingException MetadataFailed (also for a file that is no JPEG).
    static void SetJpegComment(const std::string& path, const std::string& text);
    // Runs the change on the copy's metadata (read before the change) and writes it. The
    // comment segment of a JPEG stays byte for byte unless the change sets another one.
    static void Change(const std::string& path, const std::function<void(Exiv2::Image&)>& change);
    // The same for a change of IPTC and XMP only, whatever exiv2 does to the Exif block on its
    // way (it may rewrite a camera's maker notes on any write): a JPEG's Exif block comes out
    // as exactly exifSegment (the file's own, or JpegSegmentList::WithExifTexts of it; empty
    // for none), put back in place of what exiv2 wrote, and the IPTC digest is made fresh.
    static void ChangeKeepingExif(const std::string& path, const std::function<void(Exiv2::Image&)>& change,
                                  const std::string& exifSegment);
};

#endif
