/*
 * Turns failures of the Xerces layer into the program's own QNException family. Both constructors
 * hand their arguments unchanged to the base class, so the type adds no state, but handlers can
 * catch XML failures separately. ThrowDomException takes the numeric code out of a DOMException,
 * lets DomExceptionMessage choose the text and throws the result with the caller's source
 * position.
 */
#include "xml/QNXercesException.h"

#include <xercesc/dom/DOMException.hpp>

namespace QN {

QNXercesException::QNXercesException(int code, const char* sourceFile, int line,
                                     const char* message)
    : QNException(code, sourceFile, line, message)
{
}

QNXercesException::QNXercesException(int code, const std::string& sourceFile, int line,
                                     const std::string& message)
    : QNException(code, sourceFile, line, message)
{
}

QNXercesException::~QNXercesException() = default;

std::string DomExceptionMessage(int domCode)
{
    // The cases follow the DOM's own numbering, which starts at 1; 0, negative codes and anything
    // above 16 take the default text.
    switch (domCode) {
    case 1: return "DOMException: Index out of bounds.";
    case 2: return "DOMException: DOMString overflow.";
    case 3: return "DOMException: Hierarchy error. Object inserted out of place.";
    case 4: return "DOMException: Wrong document error. Node from wrong document inserted.";
    case 5: return "DOMException: Invalid character error.";
    case 6: return "DOMException: No data allowed. Attempted to insert data.";
    case 7: return "DOMException: No modification allowed.";
    case 8: return "DOMException: Object or operation not found.";
    case 9: return "DOMException: Object or operation not supported.";
    case 10: return "DOMException: Attribute already in use.";
    case 11: return "DOMException: Invalid state.";
    case 12: return "DOMException: Syntax error.";
    case 13: return "DOMException: Invalid modification error.";
    case 14: return "DOMException: Namespace error";
    case 15: return "DOMException: Invalid access error.";
    case 16: return "DOMException: Validation error.";
    default: return "Unrecognized Xerces DOM error.";
    }
}

void ThrowDomException(const xercesc::DOMException& e, const std::string& sourceFile, int line)
{
    // The DOM code survives only in the text: DOM code 8 arrives as code 36 with "DOMException:
    // Object or operation not found."
    throw QNXercesException(36, sourceFile, line, DomExceptionMessage(static_cast<int>(e.code)));
}

} // namespace QN
