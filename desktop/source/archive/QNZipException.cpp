/*
 * Builds the zip failure by passing code, place and message on to QNException.
 */
#include "archive/QNZipException.h"

QNZipException::QNZipException(int code, const std::string& sourceFile, int line,
                               const std::string& message)
    : QNException(code, sourceFile, line, message)
{
}

QNZipException::~QNZipException() = default;
