#ifndef QN_CORE_XERCES_XERCESERRORHANDLER_H
#define QN_CORE_XERCES_XERCESERRORHANDLER_H

#include <xercesc/dom/DOMErrorHandler.hpp>

#include <string>

namespace QN {

// Error handler of every parser and serializer of the XML stores. Xerces 3.2 swallows an
// exception thrown from handleError, so the handler records the first diagnostic, writes its
// debug line ("Warning: ", "Error: " or "Fatal: " and the message) and returns false, which
// stops the parse or write. The store checks HasDiagnostic() after the call and fails there:
// every diagnostic, a warning included, fails a load or a save.
class XercesErrorHandler : public xercesc::DOMErrorHandler {
public:
    XercesErrorHandler();
    ~XercesErrorHandler() override;

    bool handleError(const xercesc::DOMError& error) override;

    // Forgets the recorded diagnostic; stores call it before each parse or write.
    void Reset();
    bool HasDiagnostic() const { return m_hasDiagnostic; }
    // 32 warning, 33 error, 34 fatal; 0 when nothing was recorded.
    int GetCode() const { return m_code; }
    const std::string& GetMessage() const { return m_message; }
    // Where the diagnostic points: the document's location (a file URI or path), line and
    // column; empty and 0 when the parser gave no place.
    const std::string& GetLocation() const { return m_location; }
    long GetLineNumber() const { return m_lineNumber; }
    long GetColumnNumber() const { return m_columnNumber; }
    // The exception the recorded diagnostic stands for (source XercesErrorHandler).
    [[noreturn]] void ThrowDiagnostic() const;

private:
    bool m_hasDiagnostic;
    int m_code;
    int m_line;
    std::string m_message;
    std::string m_location;
    long m_lineNumber;
    long m_columnNumber;
};

} // namespace QN

using QN::XercesErrorHandler;

#endif
