/*
 * Converts text between UTF-8 and the XML library's UTF-16 through one library transcoder, which
 * the constructor obtains and the destructor deletes. ToXmlString builds on ToXmlText and adds the
 * terminator, writing to the caller's buffer or to the object's own m_wide. Library exceptions in
 * either direction leave as code 35, with their message narrowed by LibraryMessage.
 */
#include "xml/XercesTranscoder.h"

#include "xml/QNXercesException.h"

#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLString.hpp>

#include <algorithm>

namespace QN {

namespace {

std::string LibraryMessage(const xercesc::XMLException& e)
{
    const XMLCh* msg = e.getMessage();
    if (!msg)
        return std::string();
    // The message is plain text of the library; a lossy narrow copy is enough for it.
    std::string out;
    // A character stored as a surrogate pair gives two question marks, one per unit.
    for (const XMLCh* p = msg; *p; ++p)
        out.push_back(*p < 0x80 ? static_cast<char>(*p) : '?');
    return out;
}

} // namespace

XercesTranscoder::XercesTranscoder() : m_transcoder(nullptr)
{
    xercesc::XMLTransService::Codes result = xercesc::XMLTransService::Ok;
    if (xercesc::XMLPlatformUtils::fgTransService) {
        m_transcoder = xercesc::XMLPlatformUtils::fgTransService->makeNewTranscoderFor(
            xercesc::XMLRecognizer::UTF_8, result, 4096);
    }
    // Pointer and result code are both tested. The delete is needed here because the destructor
    // does not run when a constructor throws; deleting null is harmless.
    if (!m_transcoder || result != xercesc::XMLTransService::Ok) {
        delete m_transcoder;
        m_transcoder = nullptr;
        QN_THROW_XERCES(35, "Xerces transcoder creation failed");
    }
    m_wide.reserve(BufferUnits);
}

XercesTranscoder::~XercesTranscoder()
{
    delete m_transcoder;
}

std::string XercesTranscoder::ToString(const XMLCh* text)
{
    if (!text || !*text)
        return std::string();
    try {
        xercesc::TranscodeToStr out(text, xercesc::XMLString::stringLen(text), m_transcoder);
        // The bytes belong to out and go with it, so the result must be a copy.
        return std::string(reinterpret_cast<const char*>(out.str()), out.length());
    } catch (const xercesc::XMLException& e) {
        QN_THROW_XERCES(35, LibraryMessage(e));
    }
}

std::u16string XercesTranscoder::ToXmlText(const std::string& text)
{
    if (text.empty())
        return std::u16string();
    try {
        xercesc::TranscodeFromStr in(reinterpret_cast<const XMLByte*>(text.data()), text.size(),
                                     m_transcoder);
        return std::u16string(in.str(), in.length());
    } catch (const xercesc::XMLException& e) {
        QN_THROW_XERCES(35, LibraryMessage(e));
    }
}

const XMLCh* XercesTranscoder::ToXmlString(const std::string& text, XMLCh* target,
                                           std::size_t targetUnits)
{
    const std::u16string wide = ToXmlText(text);
    if (target) {
        // The terminator takes one unit: with 4000 units, 3999 fit and 4000 raise the error,
        // before target is touched.
        if (wide.size() + 1 > targetUnits)
            QN_THROW_XERCES(35, "Text too long for the conversion buffer");
        std::copy(wide.begin(), wide.end(), target);
        target[wide.size()] = 0;
        return target;
    }
    m_wide.assign(wide.begin(), wide.end());
    m_wide.push_back(0);
    return m_wide.data();
}

} // namespace QN
