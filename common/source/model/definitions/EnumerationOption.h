#ifndef QN_CORE_ENUMERATIONOPTION_H
#define QN_CORE_ENUMERATIONOPTION_H

#include <string>

namespace QN {

// One value of an enumerated field; Type is the key of that field. File formats also carry
// an extension, extra data and their compression and quality capabilities.
class EnumerationOption {
public:
    EnumerationOption(const std::string& type, int dbCode, const std::string& xmlValue,
                      const std::string& label, const std::string& extension,
                      const std::string& extraData, bool canCompress, bool canSetQuality);

    std::string GetType() const { return m_type; }
    int GetDBCode() const { return m_dbCode; }
    std::string GetXMLValue() const { return m_xmlValue; }
    std::string GetLabel() const { return m_label; }
    std::string GetExtension() const { return m_extension; }
    std::string GetExtraData() const { return m_extraData; }
    bool GetCanCompress() const { return m_canCompress; }
    bool GetCanSetQuality() const { return m_canSetQuality; }
    std::string GetLabelText() const { return m_labelText; }

private:
    std::string m_type;
    int m_dbCode;
    std::string m_xmlValue;
    std::string m_label;
    std::string m_extension;
    std::string m_extraData;
    bool m_canCompress;
    bool m_canSetQuality;
    std::string m_labelText;
};

} // namespace QN

using QN::EnumerationOption;

#endif
