#ifndef QN_CORE_XERCES_QNXMLSAVEEXCEPTION_H
#define QN_CORE_XERCES_QNXMLSAVEEXCEPTION_H

#include "model/exceptions/QNException.h"

#include <string>

namespace QN {

// The failed save of an XML file: to every handler of the family it is QNException 1
// "Unknown exception!" with the store's source and line, as before; it also names the file
// and the reason (the system's error text, or the serializer's), and the old file is whole.
class QNXmlSaveException : public QNException {
public:
    QNXmlSaveException(const std::string& sourceFile, int line, const std::string& file,
                       const std::string& reason);
    ~QNXmlSaveException() override;

    const std::string& GetFile() const { return m_file; }
    const std::string& GetReason() const { return m_reason; }
    // "<file> could not be saved: <reason>"
    std::string GetDetail() const override;

private:
    std::string m_file;
    std::string m_reason;
};

} // namespace QN

using QN::QNXmlSaveException;

#endif
