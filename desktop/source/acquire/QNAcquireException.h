#ifndef QN_ACQUIRE_QNACQUIREEXCEPTION_H
#define QN_ACQUIRE_QNACQUIREEXCEPTION_H

#include "model/exceptions/QNException.h"

#include <string>

// Failures of scanner acquisition: what SANE reports by its status codes reaches the program
// as one exception of the QNException family (see SaneAccess).
class QNAcquireException : public QNException {
public:
    enum Code {
        InitFailed = 240,    // SANE could not be started
        NoDevice = 241,      // no scanner is reachable, or none was chosen
        OpenFailed = 242,    // the chosen scanner cannot be opened
        OptionFailed = 243,  // the scanner refused a setting
        StartFailed = 244,   // the scan could not start (jammed, cover open, busy, ...)
        ReadFailed = 245,    // reading the picture data failed
        BadFrame = 246,      // the scanner delivered data that make no picture
        NotOpen = 247        // an operation that needs an open scanner
    };

    QNAcquireException(int code, const std::string& sourceFile, int line, const std::string& message);
    ~QNAcquireException() override;
};

#define QN_THROW_ACQUIRE(code, message) \
    throw ::QNAcquireException((code), ::QN::SourceName(__FILE__), __LINE__, (message))

#endif
