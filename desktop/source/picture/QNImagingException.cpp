/*
 * Hands the code, source place and message to QNException unchanged, adding no state.
 */
#include "picture/QNImagingException.h"

QNImagingException::QNImagingException(int code, const std::string& sourceFile, int line,
                                       const std::string& message)
    : QNException(code, sourceFile, line, message)
{
}

QNImagingException::~QNImagingException() = default;
