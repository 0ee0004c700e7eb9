/*
 * Builds the exception of the database layer: both constructors hand the code, throw site and
 * message unchanged to QNException and add no state, so code that catches the base class gets the
 * same values.
 */
#include "database/QNDatabaseException.h"

namespace QN {

QNDatabaseException::QNDatabaseException(int code, const char* sourceFile, int line,
                                         const char* message)
    : QNException(code, sourceFile, line, message)
{
}

QNDatabaseException::QNDatabaseException(int code, const std::string& sourceFile, int line,
                                         const std::string& message)
    : QNException(code, sourceFile, line, message)
{
}

QNDatabaseException::QNDatabaseException(const QNDatabaseException& other) = default;

QNDatabaseException::~QNDatabaseException() = default;

} // namespace QN
