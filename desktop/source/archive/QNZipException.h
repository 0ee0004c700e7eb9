#ifndef QN_ARCHIVE_QNZIPEXCEPTION_H
#define QN_ARCHIVE_QNZIPEXCEPTION_H

#include "model/exceptions/QNException.h"

#include <string>

// Failures of zip archive work: what minizip reports by its return codes reaches the program
// as one exception of the QNException family (see MinizipAccess).
class QNZipException : public QNException {
public:
    enum Code {
        OpenFailed = 220,    // the archive cannot be opened or created
        NotOpen = 221,       // an operation on an archive not open in the mode it needs
        EntryFailed = 222,   // the entry's header or data cannot be reached
        UnsafeName = 223,    // an entry name that would leave its folder (absolute, "..")
        FolderEntry = 224,   // the entry is a folder, not a file
        CreateFailed = 225,  // the extracted file cannot be created
        WriteFailed = 226,   // writing the extracted file or the archive failed
        ReadFailed = 227,    // the entry's data is corrupt or cannot be read
        CrcMismatch = 228,   // the entry's data does not match its checksum
        SourceFailed = 229,  // the file to add cannot be opened or read
        EntryTooLarge = 230, // the entry is larger than the extraction's limit
        NoSpace = 231        // the disk has no room for the entry
    };

    QNZipException(int code, const std::string& sourceFile, int line, const std::string& message);
    ~QNZipException() override;
};

#define QN_THROW_ZIP(code, message) \
    throw ::QNZipException((code), ::QN::SourceName(__FILE__), __LINE__, (message))

#endif
