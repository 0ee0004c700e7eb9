#ifndef QN_FILECOMMENTS_CAMERAEXIFBLOCK_H
#define QN_FILECOMMENTS_CAMERAEXIFBLOCK_H

#include <optional>
#include <string>

namespace Exiv2 {
class ExifData;
class Exifdatum;
} // namespace Exiv2

// The Exif block as the camera wrote it (a TIFF structure: header, directories, values),
// carried into a new file byte for byte. exiv2 0.27 re-encodes the makers' notes it decodes
// and gets several wrong without an error (Canon settings arrays come back shifted, Nikon
// custom settings are lost), and their offsets often count from the block's start: only a
// block whose every directory and value stays where it was keeps them as the camera wrote
// them. So values change in place only, and a block that cannot be made to say what is
// wanted that way is not used. Only the file comments' sources see exiv2 here.
class CameraExifBlock {
public:
    // Whether a value belongs to a camera's maker notes (a maker's directory or the raw
    // block), and whether the data holds any.
    static bool IsMakerNote(const Exiv2::Exifdatum& datum);
    static bool HasMakerNotes(const Exiv2::ExifData& exif);

    // The block changed in place so that it says exactly what wanted says: a value the block
    // holds with the same type and room takes wanted's value (a text may be shorter, padded
    // with zero bytes), a tag wanted lacks is blanked (all its value bytes zero), the
    // thumbnail's directory is unlinked when wanted holds no thumbnail; pointers and the maker
    // note are never touched. The result is read back and compared with wanted value by value
    // (blanked tags aside): nothing when the block cannot say it so (a tag wanted adds, a value
    // that needs more room, a block that does not parse).
    static std::optional<std::string> Edited(const std::string& tiff, const Exiv2::ExifData& wanted);

    // A JPEG's Exif segment (marker, length, "Exif\0\0", the block) and back; empty when the
    // block does not fit a segment, or the segment is no Exif segment.
    static std::string JpegSegment(const std::string& tiff);
    static std::string OfJpegSegment(const std::string& segment);

    // A PNG's eXIf chunk (its data: the block), empty when the file has none or is no PNG.
    static std::string FromPng(const std::string& path);
    // A WebP's EXIF chunk (its data without the "Exif\0\0" some writers put first), empty when
    // the file has none, is no WebP or the chunk is larger than 16 MB. Reads the chunk only.
    static std::string FromWebp(const std::string& path);
    // A JPEG XL container's Exif box (the block behind the offset it starts with), empty when
    // the file has none (a bare codestream, a box compressed with Brotli), is no JPEG XL or
    // the box is larger than 16 MB. Reads the box only.
    static std::string FromJxl(const std::string& path);
    // Puts the block into a PNG file as its one eXIf chunk before the picture data; the Exif
    // text chunks other writers use ("Raw profile type exif" or "APP1") go. Through a file
    // beside it that then takes its place. Throws QNImagingException MetadataFailed.
    static void PutIntoPng(const std::string& path, const std::string& tiff);
};

#endif
