#ifndef QN_CORE_FIELDDEFINITION_H
#define QN_CORE_FIELDDEFINITION_H

#include <string>

namespace QN {

class DataElementManager;

// A category or a field of the data-element file. Only Active and Search change during a
// run; changing them marks the owning manager modified so that the file is written back.
class FieldDefinition {
public:
    // owner: the manager told about flag changes (none for a free-standing definition).
    FieldDefinition(bool isField, const std::string& category, const std::string& label,
                    const std::string& fieldType, bool active, bool view, bool search,
                    const std::string& dbColumn, int dbCode, bool exportFlag,
                    DataElementManager* owner = nullptr);

    bool IsField() const { return m_isField; }
    std::string GetCategory() const { return m_category; }
    std::string GetLabel() const { return m_label; }
    std::string GetFieldType() const { return m_fieldType; }
    bool IsActive() const { return m_active; }
    bool IsView() const { return m_view; }
    bool IsSearch() const { return m_search; }
    std::string GetDBColumn() const { return m_dbColumn; }
    int GetDBCode() const { return m_dbCode; }
    bool GetExport() const { return m_export; }
    std::string GetLabelText() const { return m_labelText; }

    void SetActive(bool active);
    void SetSearch(bool search);

private:
    bool m_isField;
    std::string m_category;
    std::string m_label;
    std::string m_fieldType;
    bool m_active;
    bool m_view;
    bool m_search;
    std::string m_dbColumn;
    int m_dbCode;
    bool m_export;
    std::string m_labelText;
    DataElementManager* m_owner;
};

} // namespace QN

using QN::FieldDefinition;

#endif
