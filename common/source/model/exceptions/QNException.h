#ifndef QN_CORE_QNEXCEPTION_H
#define QN_CORE_QNEXCEPTION_H

#include <string>

namespace QN {

// Root of every failure the system raises itself. Deliberately not derived from
// std::exception: handlers catch the family by type and read only the code.
class QNException {
public:
    QNException(int code, const char* sourceFile, int line, const char* message);
    QNException(int code, const std::string& sourceFile, int line, const std::string& message);
    virtual ~QNException();

    int GetCode() const { return m_code; }
    // Diagnostics only: no operation of the system decides on these.
    const std::string& GetSourceFile() const { return m_sourceFile; }
    int GetLine() const { return m_line; }
    const std::string& GetMessage() const { return m_message; }
    // What the user needs besides the message to mend the cause (which file, and why), or
    // empty. Reports show it under the message.
    virtual std::string GetDetail() const;

private:
    int m_code;
    std::string m_sourceFile;
    int m_line;
    std::string m_message;
};

// Failures of the core.
class QNCoreException : public QNException {
public:
    QNCoreException(int code, const char* sourceFile, int line, const char* message);
    ~QNCoreException() override;
};

// Project-relative name of a source file without its extension, from __FILE__:
// "/home/x/proj/common/source/core/ImageManager.cpp" -> "common/source/core/ImageManager".
std::string SourceName(const char* file);

} // namespace QN

using QN::QNException;
using QN::QNCoreException;

// Throw sites build the exception on the spot with their own file and line.
#define QN_THROW(code, message) \
    throw ::QN::QNException((code), ::QN::SourceName(__FILE__), __LINE__, std::string(message))
#define QN_THROW_CORE(code, message) \
    throw ::QN::QNCoreException((code), ::QN::SourceName(__FILE__).c_str(), __LINE__, (message))

#endif
