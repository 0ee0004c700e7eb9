/*
 * Builds the acquisition exception by handing code, source place and message unchanged to
 * QNException.
 */
#include "acquire/QNAcquireException.h"

QNAcquireException::QNAcquireException(int code, const std::string& sourceFile, int line,
                                       const std::string& message)
    : QNException(code, sourceFile, line, message)
{
}

QNAcquireException::~QNAcquireException() = default;
