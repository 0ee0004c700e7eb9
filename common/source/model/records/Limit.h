#ifndef QN_CORE_LIMIT_H
#define QN_CORE_LIMIT_H

#include "model/values/DateTime.h"

#include <string>

namespace QN {

class EnumerationOption;

// A usage limit of one picture (table QNLimit): a type of "MetadataLimitType", a start and a
// stop date and a description. The owning picture belongs to the limit entity. Every setter
// marks the record dirty; nothing is checked.
class Limit {
public:
    // Both dates unknown, empty description, then Reset.
    Limit();
    Limit(const Limit& other) = default;
    Limit& operator=(const Limit& other) = default;
    virtual ~Limit();

    // Dirty, id -1 and the DBCode-0 type; dates and description stay. The limit entity
    // overrides it.
    virtual void Reset();

    EnumerationOption* GetTypeLabel() const { return m_typeLabel; }
    // Only the date parts reach the catalogue.
    const DateTime& GetStartDate() const { return m_startDate; }
    const DateTime& GetStopDate() const { return m_stopDate; }
    std::string GetDescription() const { return m_description; }

    void SetTypeLabel(EnumerationOption* value);
    void SetStartDate(const DateTime& value);
    void SetStopDate(const DateTime& value);
    void SetDescription(const std::string& value);

    // The row id; -1 until stored. Setting it marks the record dirty as well.
    long GetLimitId() const { return m_limitId; }
    void SetLimitId(long value);
    bool IsStored() const { return m_limitId != -1; }

    bool IsDirty() const { return m_dirty; }
    void SetDirty(bool dirty) { m_dirty = dirty; }

private:
    EnumerationOption* m_typeLabel;
    bool m_dirty;
    long m_limitId;
    DateTime m_startDate;
    DateTime m_stopDate;
    std::string m_description;
};

} // namespace QN

using QN::Limit;

#endif
