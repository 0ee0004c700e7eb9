#ifndef QN_FILECOMMENTS_QNIMAGECOMMENTSBLOCKS_H
#define QN_FILECOMMENTS_QNIMAGECOMMENTSBLOCKS_H

#include "filecomments/QNImageComments.h"

#include "filecomments/IptcXmpReader.h"
#include "filecomments/XmpPacketFilter.h"

#include <exiv2/exiv2.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// What a list of comments holds, shared by its reading (QNImageComments.cpp) and its writing
// (QNImageCommentsWriting.cpp); no other source includes this header.
struct QNImageComments::Blocks {
    Exiv2::ExifData exif;
    Exiv2::IptcData iptc;
    Exiv2::XmpData xmp;
    // A JPEG's comment segment as it was (none when the file was no JPEG): Qt's writer makes
    // "Description: " + text of it, which the write-back puts right again.
    std::optional<std::string> jpegComment;
    // Segments of a JPEG that nothing else here writes and that describe no pixels (a
    // camera's CIFF block in an APP0 segment), whole with marker and length.
    std::vector<std::string> jpegSegments;
    // The Exif block as the camera wrote it (a JPEG's Exif segment, a PNG's eXIf chunk, a
    // WebP's EXIF chunk, a HEIF's Exif item as libheif gives it, a JPEG XL's Exif box): maker
    // notes go out in it, changed in place, or not at all (CameraExifBlock). A TIFF's Exif
    // lies in the file's own directories, its values anywhere among the pixels: it has no
    // such block.
    std::string exifBlock;
    // Maker notes that cannot go out as the camera wrote them are left out (else exiv2
    // writes them as it decoded them); and whether the last write left them out.
    bool exactMakerNotes = false;
    bool makerNotesLeftOut = false;
    // The Photoshop image resources (a JPEG's APP13 data, a TIFF's ImageResources tag), for
    // the IPTC digest; and whether the file's XMP packet could not be read.
    std::string photoshopResources;
    bool xmpDamaged = false;
    // A TIFF's IIM block as its tag holds it; the prefixes the XMP packet binds; what the
    // read had to say about the file's blocks (a damaged IIM block, a sidecar).
    std::string iimBlock;
    std::vector<std::pair<std::string, std::string>> xmpNamespaces;
    std::vector<std::string> notes;
    // The XMP properties left out before the parse (a document's history and ancestors), as
    // the file held them: a write puts them back after the values.
    std::vector<XmpPacketFilter::Unread> unread;
    // What reading them held (HeldBytes).
    std::int64_t held = 0;

    // Lets go of all but the camera's data (the Exif, the JPEG's own segments and block).
    void DropAllButCamera()
    {
        iptc.clear();
        xmp.clear();
        jpegComment.reset();
        photoshopResources.clear();
        xmpDamaged = false;
        iimBlock.clear();
        xmpNamespaces.clear();
        notes.clear();
        unread.clear();
    }

    // What the reader of the descriptions takes beside the three blocks.
    IptcXmpReader::Extras Extras() const
    {
        IptcXmpReader::Extras extras;
        extras.photoshopResources = photoshopResources;
        extras.iimBlock = iimBlock;
        extras.xmpNamespaces = xmpNamespaces;
        extras.xmpDamaged = xmpDamaged;
        return extras;
    }
};

#endif
