/*
 * Reports a failed XML load as the generic QNException 1 and keeps the file and the parser's
 * diagnostic in its own fields, from which Describe builds the readable text.
 */
#include "xml/QNXmlLoadException.h"

namespace QN {

QNXmlLoadException::QNXmlLoadException(const std::string& sourceFile, int line,
                                       const std::string& file,
                                       const std::string& diagnosticFile, long diagnosticLine,
                                       long diagnosticColumn, const std::string& diagnostic)
    : QNException(1, sourceFile, line, std::string("Unknown exception!")), m_file(file),
      m_diagnosticFile(diagnosticFile), m_diagnosticLine(diagnosticLine),
      m_diagnosticColumn(diagnosticColumn), m_diagnostic(diagnostic)
{
}

QNXmlLoadException::~QNXmlLoadException() = default;

std::string QNXmlLoadException::Describe() const
{
    std::string text = m_file + ": ";
    // A second file name appears only when it differs from the loaded one, so the same path is not
    // printed twice.
    if (!m_diagnosticFile.empty() && m_diagnosticFile != m_file)
        text += m_diagnosticFile + ", ";
    // Without a positive line the column is dropped as well.
    if (m_diagnosticLine > 0)
        text += "line " + std::to_string(m_diagnosticLine) + ", column " +
                std::to_string(m_diagnosticColumn) + ": ";
    return text + m_diagnostic;
}

} // namespace QN
