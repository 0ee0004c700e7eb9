#ifndef QN_CORE_GROUP_H
#define QN_CORE_GROUP_H

#include <string>

namespace QN {

// A named group of pictures (table QNGroup). Every setter marks the record dirty.
class Group {
public:
    Group();
    Group(const Group& other) = default;
    Group& operator=(const Group& other) = default;
    virtual ~Group();

    const std::string& GetName() const { return m_name; }
    const std::string& GetDescription() const { return m_description; }

    void SetName(const std::string& value);
    void SetDescription(const std::string& value);

    // The row id; -1 until stored. Setting it marks the record dirty as well.
    long GetGroupId() const { return m_groupId; }
    void SetGroupId(long value);
    bool IsStored() const { return m_groupId != -1; }

    bool IsDirty() const { return m_dirty; }
    void SetDirty(bool dirty) { m_dirty = dirty; }

private:
    std::string m_name;
    std::string m_description;
    bool m_dirty;
    long m_groupId;
};

} // namespace QN

using QN::Group;

#endif
