/*
 * Rewrites a picture's metadata through a temporary copy that replaces the file by rename. The
 * public methods all end in Write and differ only in whether they pass a change, a comment or an
 * Exif segment. exiv2 writes the copy first; JpegSegmentList then corrects a JPEG's segments,
 * since a later exiv2 write could undo them. A failure before the rename throws, and the picture
 * keeps its old bytes.
 */
#include "filecomments/QNCommentOnlyWriter.h"

#include "filecomments/ExivAccess.h"
#include "filecomments/JpegSegmentList.h"

#include <cerrno>
#include <fcntl.h>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

[[noreturn]] void Refuse(const std::string& path, const std::string& why)
{
    QN_THROW_IMAGING(QNImagingException::MetadataFailed, "Cannot write the comments of " + path + " (" + why + ")");
}

// The copy beside the file: removed unless it took the file's place.
struct Copy {
    std::string path;
    ~Copy()
    {
        if (!path.empty())
            ::unlink(path.c_str());
    }
};

void Write(const std::string& path, const std::function<void(Exiv2::Image&)>& change,
           const std::optional<std::string>& comment, const std::optional<std::string>& exifToPut = std::nullopt)
{
    const fs::path file(path);
    // For "/a/b.jpg" this gives "/a/.b.jpg.XXXXXX": the same directory, so that the rename stays
    // within one file system.
    std::string pattern = (file.parent_path() / ("." + file.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        Refuse(path, std::generic_category().message(errno));
    ::close(fd);
    // mkstemp has put the real name into pattern by now; from here on a throw removes the copy.
    Copy copy{pattern};
    std::error_code ec;
    fs::copy_file(path, pattern, fs::copy_options::overwrite_existing, ec);
    if (ec)
        Refuse(path, ec.message());
    JpegSegmentList::MendShortLengths(pattern);

    // With exifToPut given, the comparison at the end checks that this very segment arrived.
    const std::string exifBefore = exifToPut ? *exifToPut : JpegSegmentList::ExifSegment(path);
    std::string commentBefore;
    const bool hadComment = JpegSegmentList::Comment(path, commentBefore);
    bool jpeg = false;
    Exiv2::Image::AutoPtr image = ExivAccess::Open(pattern);
    ExivAccess::Guard("Cannot write the comments of " + path, [&] {
        ExivAccess::ReadMetadata(*image);
        jpeg = image->imageType() == Exiv2::ImageType::jpeg;
        if (comment && !jpeg)
            throw Exiv2::Error(Exiv2::kerNotAJpeg);
        if (change)
            change(*image);
        // The comment segment is written by JpegSegmentList, exactly.
        image->clearComment();
        ExivAccess::WriteMetadata(*image);
        return 0;
    });
    // exiv2's image is let go before JpegSegmentList changes the same file by name.
    image.reset();
    if (jpeg) {
        if (comment)
            JpegSegmentList::PutComment(pattern, *comment);
        else if (hadComment)
            JpegSegmentList::PutComment(pattern, commentBefore);
        if (exifToPut) {
            if (JpegSegmentList::ExifSegment(pattern) != *exifToPut)
                JpegSegmentList::PutExifSegment(pattern, *exifToPut);
            JpegSegmentList::PutIptcDigest(pattern);
        }
        if (JpegSegmentList::ExifSegment(pattern) != exifBefore)
            Refuse(path, "exiv2 cannot keep the Exif block and the camera's maker notes in it as they are");
    }
    struct stat st{};
    // mkstemp creates the file with mode 0600; without this a picture of mode 0644 would become
    // readable by its owner alone.
    if (::stat(path.c_str(), &st) == 0)
        ::chmod(pattern.c_str(), st.st_mode & 07777);
    // Flushed before the rename, or a crash could leave the picture's name on incomplete data.
    const int out = ::open(pattern.c_str(), O_RDONLY);
    const bool flushed = out >= 0 && ::fsync(out) == 0;
    if (out >= 0)
        ::close(out);
    if (!flushed)
        Refuse(path, "the copy could not be written to disk");
    fs::rename(pattern, path, ec);
    if (ec)
        Refuse(path, ec.message());
    copy.path.clear();
}

} // namespace

void QNCommentOnlyWriter::SetJpegComment(const std::string& path, const std::string& text)
{
    // An empty text still counts as a given comment, so the old one is not put back.
    Write(path, {}, text);
}

void QNCommentOnlyWriter::Change(const std::string& path, const std::function<void(Exiv2::Image&)>& change)
{
    Write(path, change, std::nullopt);
}

void QNCommentOnlyWriter::ChangeKeepingExif(const std::string& path, const std::function<void(Exiv2::Image&)>& change,
                                           const std::string& exifSegment)
{
    Write(path, change, std::nullopt, exifSegment);
}
