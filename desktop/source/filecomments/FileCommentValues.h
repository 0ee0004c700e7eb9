#ifndef QN_FILECOMMENTS_FILECOMMENTVALUES_H
#define QN_FILECOMMENTS_FILECOMMENTVALUES_H

#include "model/values/DateTime.h"

#include <optional>
#include <string>

// The comment fields that the catalogue takes from a picture file, as read and checked; a
// field is empty when the file does not have it or it cannot be read.
struct FileCommentValues {
    std::optional<std::string> camera;  // camera model
    std::optional<std::string> program; // program that wrote the file
    std::optional<DateTime> creation;   // all six parts known; an all-zero date counts as none
    std::optional<int> lightSource;     // Exif light source code (0 unknown, 1 daylight, ...)
    std::optional<long> colorSpace;     // 1 sRGB, 65535 uncalibrated
    std::optional<double> altitude;     // metres, negative below sea level
    std::optional<double> latitude;     // degrees, negative south
    std::optional<double> longitude;    // degrees, negative EAST (the catalogue's convention)
    std::optional<double> direction;    // degrees of the image direction
    std::optional<int> fileSource;      // 3 = digital still camera
};

#endif
