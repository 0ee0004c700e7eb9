#ifndef QN_CORE_XERCES_QNXMLLOADEXCEPTION_H
#define QN_CORE_XERCES_QNXMLLOADEXCEPTION_H

#include "model/exceptions/QNException.h"

#include <string>

namespace QN {

// The failed load of an XML file: to every handler of the family it is QNException 1
// "Unknown exception!" with the store's source and line; it also says which file failed and
// the parser's first diagnostic (the file it points into, line, column, text), so that the
// start-up can tell the user what to repair.
class QNXmlLoadException : public QNException {
public:
    QNXmlLoadException(const std::string& sourceFile, int line, const std::string& file,
                       const std::string& diagnosticFile, long diagnosticLine,
                       long diagnosticColumn, const std::string& diagnostic);
    ~QNXmlLoadException() override;

    // The file the store loads.
    const std::string& GetFile() const { return m_file; }
    // Where the diagnostic points (the file itself, or its grammar); line and column 0 when
    // the parser gave none.
    const std::string& GetDiagnosticFile() const { return m_diagnosticFile; }
    long GetDiagnosticLine() const { return m_diagnosticLine; }
    long GetDiagnosticColumn() const { return m_diagnosticColumn; }
    const std::string& GetDiagnostic() const { return m_diagnostic; }
    // "<file>: <diagnostic file>, line L, column C: <text>" (the place only when known).
    std::string Describe() const;
    std::string GetDetail() const override { return Describe(); }

private:
    std::string m_file;
    std::string m_diagnosticFile;
    long m_diagnosticLine;
    long m_diagnosticColumn;
    std::string m_diagnostic;
};

} // namespace QN

using QN::QNXmlLoadException;

#endif
