/*
 * Reports a failed XML save as the generic QNException 1 and keeps file and reason apart, so that
 * GetDetail can join them into one sentence.
 */
#include "xml/QNXmlSaveException.h"

namespace QN {

QNXmlSaveException::QNXmlSaveException(const std::string& sourceFile, int line,
                                       const std::string& file, const std::string& reason)
    : QNException(1, sourceFile, line, std::string("Unknown exception!")), m_file(file),
      m_reason(reason)
{
}

QNXmlSaveException::~QNXmlSaveException() = default;

std::string QNXmlSaveException::GetDetail() const
{
    return m_file + " could not be saved: " + m_reason;
}

} // namespace QN
