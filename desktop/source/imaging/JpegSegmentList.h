#ifndef QN_IMAGING_JPEGSEGMENTLIST_H
#define QN_IMAGING_JPEGSEGMENTLIST_H

#include <string>
#include <vector>

// The segments of a JPEG before its picture data, as bytes: what a comment write must leave
// as it was (the Exif block with a camera's maker notes) and the comment segment, which
// exiv2 writes with a zero byte after the text.
class JpegSegmentList {
public:
    // Each segment whole (marker, length, data); empty for a file that is no JPEG. Reads at
    // most the bytes a header can have.
    static std::vector<std::string> Read(const std::string& path);
    // The Exif block (the APP1 segment that starts "Exif\0\0"), empty when there is none.
    static std::string ExifSegment(const std::string& path);
    // The text of the first comment segment, byte for byte; false when there is none.
    static bool Comment(const std::string& path, std::string& text);
    // Replaces the file's comment segments with one holding exactly the text (none for an
    // empty text), after the leading application segments; through a file beside it that
    // then takes its place. Throws QNImagingException MetadataFailed.
    static void PutComment(const std::string& path, const std::string& text);
};

#endif
