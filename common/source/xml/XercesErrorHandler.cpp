/*
 * Collects what Xerces reports during a parse or a serialization. handleError keeps the first
 * diagnostic with its code, message and position, logs it and asks the library to stop. It does
 * not throw; the owner looks at the stored state afterwards, or has it thrown by ThrowDiagnostic.
 * Reset must run before each new operation, since a stored diagnostic blocks later ones.
 */
#include "xml/XercesErrorHandler.h"

#include "model/exceptions/DebugSink.h"
#include "xml/QNXercesException.h"

#include <xercesc/dom/DOMError.hpp>
#include <xercesc/dom/DOMLocator.hpp>
#include <xercesc/util/XMLString.hpp>

#include <cstdint>

namespace QN {

namespace {

// UTF-16 to UTF-8 by hand: the handler must not depend on a store's transcoder.
std::string Narrow(const XMLCh* text)
{
    std::string out;
    if (!text)
        return out;
    for (const XMLCh* p = text; *p; ++p) {
        std::uint32_t c = *p;
        // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) +
        // 0x200 = 0x1F600. Reading p[1] stays in bounds because at worst it is the terminating
        // null.
        if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            // Two bytes: 0xE9 becomes C3 A9.
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            // Three bytes: 0x20AC becomes E2 82 AC.
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            // Four bytes: 0x1F600 becomes F0 9F 98 80.
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

} // namespace

XercesErrorHandler::XercesErrorHandler()
    : m_hasDiagnostic(false), m_code(0), m_line(0), m_lineNumber(0), m_columnNumber(0)
{
}

XercesErrorHandler::~XercesErrorHandler() = default;

bool XercesErrorHandler::handleError(const xercesc::DOMError& error)
{
    // Only the first diagnostic counts; the parse stops on it.
    if (m_hasDiagnostic)
        return false;
    const char* prefix;
    switch (error.getSeverity()) {
    case xercesc::DOMError::DOM_SEVERITY_WARNING:
        prefix = "Warning: ";
        m_code = 32;
        break;
    case xercesc::DOMError::DOM_SEVERITY_ERROR:
        prefix = "Error: ";
        m_code = 33;
        break;
    default:
        prefix = "Fatal: ";
        m_code = 34;
        break;
    }
    m_message = Narrow(error.getMessage());
    if (const xercesc::DOMLocator* where = error.getLocation()) {
        std::string location = Narrow(where->getURI());
        if (location.compare(0, 7, "file://") == 0)
            location.erase(0, 7);
        m_location = location;
        m_lineNumber = static_cast<long>(where->getLineNumber());
        m_columnNumber = static_cast<long>(where->getColumnNumber());
    }
    m_hasDiagnostic = true;
    // Kept so that ThrowDiagnostic can name the place where the problem was recorded, not the
    // place of the later throw.
    m_line = __LINE__;
    DebugOutput(std::string(prefix) + m_message + "\n");
    return false;
}

void XercesErrorHandler::Reset()
{
    m_hasDiagnostic = false;
    m_code = 0;
    m_line = 0;
    m_message.clear();
    m_location.clear();
    m_lineNumber = 0;
    m_columnNumber = 0;
}

void XercesErrorHandler::ThrowDiagnostic() const
{
    // Meaningful only while a diagnostic is stored; after Reset it would throw code 0 with an
    // empty message.
    throw QNXercesException(m_code, SourceName(__FILE__), m_line, m_message);
}

} // namespace QN
