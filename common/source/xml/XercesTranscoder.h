#ifndef QN_CORE_XERCES_XERCESTRANSCODER_H
#define QN_CORE_XERCES_XERCESTRANSCODER_H

#include <xercesc/util/XercesDefs.hpp>

#include <cstddef>
#include <string>
#include <vector>

XERCES_CPP_NAMESPACE_BEGIN
class XMLTranscoder;
XERCES_CPP_NAMESPACE_END

namespace QN {

// Converts between the core's UTF-8 strings and the XML library's UTF-16 text. Conversions
// grow their buffers as needed, so no text is ever cut. One object per owner, used only under
// the owner's mutex (it has no lock of its own). The XML library must be started first.
class XercesTranscoder {
public:
    // Size of a caller's target buffer in UTF-16 units unless the caller says otherwise.
    static constexpr std::size_t BufferUnits = 4000;

    // Raises QNXercesException 35 "Xerces transcoder creation failed" when the library
    // refuses a UTF-8 transcoder.
    XercesTranscoder();
    ~XercesTranscoder();
    XercesTranscoder(const XercesTranscoder&) = delete;
    XercesTranscoder& operator=(const XercesTranscoder&) = delete;

    // Terminated UTF-16 text (null reads as "") to UTF-8. An unpaired surrogate raises 35.
    std::string ToString(const XMLCh* text);

    // UTF-8 to terminated UTF-16. Without a target the result lies in this object's buffer and
    // stays valid until the next conversion without a target. With a target of targetUnits
    // units, a text that does not fit (terminator included) raises 35 rather than being cut.
    // Invalid UTF-8 raises 35.
    const XMLCh* ToXmlString(const std::string& text, XMLCh* target = nullptr,
                             std::size_t targetUnits = BufferUnits);

    // UTF-8 to an owned UTF-16 string, for callers that need several texts at once.
    std::u16string ToXmlText(const std::string& text);

private:
    xercesc::XMLTranscoder* m_transcoder;
    std::vector<XMLCh> m_wide;
};

} // namespace QN

using QN::XercesTranscoder;

#endif
