#ifndef QN_CORE_XERCES_QNXERCESEXCEPTION_H
#define QN_CORE_XERCES_QNXERCESEXCEPTION_H

#include "model/exceptions/QNException.h"

#include <string>

#include <xercesc/util/XercesDefs.hpp>

XERCES_CPP_NAMESPACE_BEGIN
class DOMException;
XERCES_CPP_NAMESPACE_END

namespace QN {

// Failures of the XML layer: 32 warning, 33 error, 34 fatal diagnostic; 35 a library
// exception (its own message) or the transcoder; 36 a DOM exception (ThrowDomException).
class QNXercesException : public QNException {
public:
    QNXercesException(int code, const char* sourceFile, int line, const char* message);
    QNXercesException(int code, const std::string& sourceFile, int line,
                      const std::string& message);
    ~QNXercesException() override;
};

// The fixed text for a DOM exception code ("Unrecognized Xerces DOM error." for unknown codes).
std::string DomExceptionMessage(int domCode);

// Raises QNXercesException 36 with the message of the DOM exception's code and the caller's
// source file and line. Never returns.
[[noreturn]] void ThrowDomException(const xercesc::DOMException& e, const std::string& sourceFile,
                                    int line);

} // namespace QN

using QN::QNXercesException;

#define QN_THROW_XERCES(code, message) \
    throw ::QN::QNXercesException((code), ::QN::SourceName(__FILE__), __LINE__, std::string(message))

#endif
