#ifndef QN_FILECOMMENTS_READMETADATAFROMFILECOMMENTS_H
#define QN_FILECOMMENTS_READMETADATAFROMFILECOMMENTS_H

#include <string>

class QNImageComments;
struct FileCommentValues;

namespace QN {
class DataElementManager;
class Image;
class ImageRecord;
} // namespace QN

// Fills a picture's record from the comments of its file, in this order: creation date and
// time, camera, program, light, colour space, altitude, latitude, longitude, direction,
// source (the keys are listed in QNImageComments.h). A field whose comment is missing or
// unreadable keeps its value; nothing is cleared. The caller saves the record afterwards.
// Options are looked up by XML value in the given data-element manager.
void ReadMetadataFromFileComments(QN::ImageRecord& record, const QNImageComments& comments,
                                  QN::DataElementManager& elements);
// The same from values already read (the fields that hold a value are set).
void ReadMetadataFromCommentValues(QN::ImageRecord& record, const FileCommentValues& values,
                                   QN::DataElementManager& elements);
// The same with the process-wide data-element manager.
void ReadMetadataFromFileComments(QN::ImageRecord& record, const QNImageComments& comments);
// The same for a picture's record (a null picture, or one without record, is left alone).
void ReadMetadataFromFileComments(QN::Image* image, const QNImageComments& comments);

// The XML value of the light option for an Exif light source: 0 "Not set", 1 "Day",
// 2 and 3 "Artificial", any other "Not obvious".
std::string LightOptionValue(int lightSource);

#endif
