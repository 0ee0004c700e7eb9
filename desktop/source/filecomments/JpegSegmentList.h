#ifndef QN_FILECOMMENTS_JPEGSEGMENTLIST_H
#define QN_FILECOMMENTS_JPEGSEGMENTLIST_H

#include <functional>
#include <string>
#include <utility>
#include <vector>

// The segments of a JPEG before its picture data, as bytes: what a comment write must leave
// as it was (the Exif block with a camera's maker notes) and the comment segment, which
// exiv2 writes with a zero byte after the text.
class JpegSegmentList {
public:
    // Each segment whole (marker, length, data), followed as libjpeg follows them
    // (JpegSegmentWalk; a segment of a length below 2 holds nothing and is not listed); empty
    // for a file that is no JPEG. Reads at most the bytes a header can have.
    static std::vector<std::string> Read(const std::string& path);
    // The Exif block (the APP1 segment that starts "Exif\0\0"), empty when there is none.
    static std::string ExifSegment(const std::string& path);
    // The text of the first comment segment, byte for byte; false when there is none.
    static bool Comment(const std::string& path, std::string& text);
    // Replaces the file's comment segments with one holding exactly the text (none for an
    // empty text), after the leading application segments; through a file beside it that
    // then takes its place. Throws QNImagingException MetadataFailed.
    static void PutComment(const std::string& path, const std::string& text);

    // Replaces the Exif block with exactly that segment (as ExifSegment gives it; an empty
    // one removes the block), through a file beside it. Throws MetadataFailed.
    static void PutExifSegment(const std::string& path, const std::string& segment);
    // Sets the IPTC digest of the Photoshop segment (resource 0x0425) to the MD5 of the IIM
    // block it holds (resource 0x0404); a digest without a block goes. A file whose IIM
    // spans several segments is left alone. Throws MetadataFailed.
    static void PutIptcDigest(const std::string& path);
    // The Exif segment with texts (Exif tag number, text) of its first directory changed in
    // place, so that nothing in the block moves (the camera's maker notes stay valid): a text
    // that fits the tag's room is written there and padded with zero bytes, one that does not
    // fit leaves the tag blank (all zero bytes); a tag the block lacks is not added. The
    // segment is returned unchanged when it is no Exif block it can read. The tags of blanks
    // (of any type) are left blank in the same way.
    static std::string WithExifTexts(const std::string& segment,
                                     const std::vector<std::pair<int, std::string>>& texts,
                                     const std::vector<int>& blanks = {});

    // The extended XMP of a JPEG (the APP1 segments "http://ns.adobe.com/xmp/extension/" of the
    // GUID the main packet names in xmpNote:HasExtendedXMP), put together by the offsets its
    // parts give; empty when no part has that GUID, or the parts do not make the whole length
    // they name (nothing is made of them then). segments: as Read gives them.
    static std::string ExtendedXmp(const std::vector<std::string>& segments, const std::string& guid);
    // Puts a packet in as the extended XMP of the main packet that names guid (the
    // uppercase hex MD5 of the packet, ExtendedXmpGuid), in parts after the main XMP segment,
    // through a file beside it. Throws MetadataFailed.
    static void PutExtendedXmp(const std::string& path, const std::string& packet);
    static std::string ExtendedXmpGuid(const std::string& packet);
    // Removes every extended-XMP segment (a rewritten packet names none), through a file
    // beside it when there are any. Throws MetadataFailed.
    static void DropExtendedXmp(const std::string& path);

    // Gives each comment or application segment of a length below 2 before the first scan the
    // length 2 (the same four bytes, an empty segment, which libjpeg reads alike): exiv2
    // refuses to write a file that has one. In place: for a copy the program has just made.
    // Throws MetadataFailed.
    static void MendShortLengths(const std::string& path);

    // The files beside a file whose header segments are rewritten (path + one of these, its
    // comment segment or its other segments): whoever notes the file as a temporary covers
    // them too.
    static constexpr const char* CommentSuffix = ".comment";
    static constexpr const char* SegmentsSuffix = ".segments";

    // The file's bytes replaced through a file beside it, which keeps the file's mode; on a
    // failure the file is as it was, and the message is failure + the path + why.
    static void ReplaceBytes(const std::string& path, const std::string& bytes, const std::string& failure);

private:
    // The file's header segments, changed by the caller, written back with the rest of the
    // file through a file beside it.
    static void Rewrite(const std::string& path, const std::function<void(std::vector<std::string>&)>& change);
};

#endif
