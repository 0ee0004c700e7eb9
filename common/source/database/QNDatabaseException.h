#ifndef QN_DATABASE_QNDATABASEEXCEPTION_H
#define QN_DATABASE_QNDATABASEEXCEPTION_H

#include "model/exceptions/QNException.h"

#include <string>

namespace QN {

// Failures of the catalogue database (codes 16 to 31 and 38 to 42; 32 to 37 belong to the XML
// layer and the configuration files). The source file is the project path of
// the class that throws, without extension; the line is the throw site's.
class QNDatabaseException : public QNException {
public:
    QNDatabaseException(int code, const char* sourceFile, int line, const char* message);
    QNDatabaseException(int code, const std::string& sourceFile, int line,
                        const std::string& message);
    QNDatabaseException(const QNDatabaseException& other);
    ~QNDatabaseException() override;
};

} // namespace QN

using QN::QNDatabaseException;

// Database codes of the whole layer, named where they are thrown.
namespace QN {
namespace DatabaseCode {
enum {
    StatementFailed = 16,
    UnknownSearchField = 17,
    ThumbnailStoreFailed = 18,
    ThumbnailLoadFailed = 19,
    ElementDeleteFailed = 20,
    ElementLoadFailed = 21,
    ElementUpdateFailed = 22,
    ElementInsertFailed = 23,
    LimitLoadFailed = 24,
    LimitUpdateFailed = 25,
    LimitInsertFailed = 26,
    LimitDeleteFailed = 27,
    ThumbnailDeleteFailed = 28,
    OpenFailed = 29,
    NotFound = 30,
    // Another connection holds a lock on the catalogue for longer than the busy timeout: the
    // file is in use, not damaged.
    InUse = 31,
    // A backup that was refused or failed; the message says why. No generation was lost.
    BackupFailed = 38,
    // No backup generation verified; the catalogue file was not touched.
    RecoveryFailed = 39,
    // The catalogue file, its log files (-wal, -shm, -journal) or its folder exist but this
    // user may not read or write them: nothing is damaged, nothing may be restored.
    AccessDenied = 40,
    // The disk holding the catalogue is full: nothing is damaged, nothing may be restored.
    DiskFull = 41,
    // A write refused while the check of the catalogue runs behind the window: the edit can
    // be made again once the check passed, a moment later.
    CheckRunning = 42
};
} // namespace DatabaseCode
} // namespace QN

#define QN_THROW_DB(code, message)                                                            \
    throw ::QN::QNDatabaseException((code), ::QN::SourceName(__FILE__), __LINE__,             \
                                    std::string(message))

#endif
