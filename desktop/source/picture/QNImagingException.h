#ifndef QN_PICTURE_QNIMAGINGEXCEPTION_H
#define QN_PICTURE_QNIMAGINGEXCEPTION_H

#include "model/exceptions/QNException.h"

#include <string>

// Failures of the imaging layer: what Qt's image readers and writers and exiv2 report
// their own way reaches callers as one exception of the QNException family.
class QNImagingException : public QNException {
public:
    // Codes of the imaging layer.
    enum Code {
        LoadFailed = 200,        // the file is missing, unreadable or not a picture we read
        SaveFailed = 201,        // the writer or the file system refused the picture
        UnknownFormatCode = 202, // a file-format code that the layer does not write
        PictureTooLarge = 203,   // the header claims more pixels than the decode limit admits
        Cancelled = 204,         // the progress callback asked to stop; the picture is unchanged
        InvalidArgument = 205,   // a size, rectangle or value outside its range
        EmptyPicture = 206,      // an operation on a picture that holds no pixels
        MetadataFailed = 207     // exiv2 could not read or write a file's comments
    };

    QNImagingException(int code, const std::string& sourceFile, int line,
                       const std::string& message);
    ~QNImagingException() override;
};

#define QN_THROW_IMAGING(code, message) \
    throw ::QNImagingException((code), ::QN::SourceName(__FILE__), __LINE__, (message))

#endif
