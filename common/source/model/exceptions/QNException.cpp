#include "model/exceptions/QNException.h"

#include <cstring>

namespace QN {

QNException::QNException(int code, const char* sourceFile, int line, const char* message)
    : m_code(code), m_sourceFile(sourceFile ? sourceFile : ""), m_line(line),
      m_message(message ? message : "")
{
}

QNException::QNException(int code, const std::string& sourceFile, int line,
                         const std::string& message)
    : m_code(code), m_sourceFile(sourceFile), m_line(line), m_message(message)
{
}

QNException::~QNException() = default;

std::string QNException::GetDetail() const
{
    return std::string();
}

QNCoreException::QNCoreException(int code, const char* sourceFile, int line, const char* message)
    : QNException(code, sourceFile, line, message)
{
}

QNCoreException::~QNCoreException() = default;

std::string SourceName(const char* file)
{
    std::string name(file ? file : "");
#ifdef QN_SOURCE_ROOT_LEN
    // __FILE__ is absolute when CMake passes absolute paths: drop the project root.
    if (!name.empty() && name[0] == '/' && name.size() > static_cast<size_t>(QN_SOURCE_ROOT_LEN))
        name.erase(0, QN_SOURCE_ROOT_LEN);
#endif
    // A compiler cache may pass paths relative to a build folder inside the project
    // ("../../common/source/..."): the project path starts after the leading steps up.
    while (name.compare(0, 3, "../") == 0 || name.compare(0, 2, "./") == 0)
        name.erase(0, name[1] == '/' ? 2 : 3);
    const auto slash = name.find_last_of('/');
    const auto dot = name.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        name.erase(dot);
    return name;
}

} // namespace QN
