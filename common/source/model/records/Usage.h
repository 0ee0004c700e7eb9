#ifndef QN_CORE_USAGE_H
#define QN_CORE_USAGE_H

#include "model/values/DateTime.h"

#include <string>

namespace QN {

class EnumerationOption;
class LanguageDefinition;

// One recorded use of one picture (table QNUsage): when, by whom, how, on which medium and in
// which language. The date and time are one value here and two columns in the table. The
// owning picture belongs to the usage entity. Every setter marks the record dirty; nothing is
// checked.
class Usage {
public:
    // Date and time unknown, empty texts, the DBCode-0 medium of "MetadataUsageMedia" and
    // the DBCode-0 language.
    Usage();
    Usage(const Usage& other) = default;
    Usage& operator=(const Usage& other) = default;
    virtual ~Usage();

    const DateTime& GetUsageDateTime() const { return m_usageDateTime; }
    const std::string& GetUsername() const { return m_username; }
    const std::string& GetMethod() const { return m_method; }
    EnumerationOption* GetMediaLabel() const { return m_mediaLabel; }
    LanguageDefinition* GetLanguageLabel() const { return m_languageLabel; }

    void SetUsageDateTime(const DateTime& value);
    void SetUsername(const std::string& value);
    void SetMethod(const std::string& value);
    void SetMediaLabel(EnumerationOption* value);
    void SetLanguageLabel(LanguageDefinition* value);

    // The row id; -1 until stored. Setting it marks the record dirty as well.
    long GetUsageId() const { return m_usageId; }
    void SetUsageId(long value);
    bool IsStored() const { return m_usageId != -1; }

    bool IsDirty() const { return m_dirty; }
    void SetDirty(bool dirty) { m_dirty = dirty; }

private:
    DateTime m_usageDateTime;
    std::string m_username;
    std::string m_method;
    EnumerationOption* m_mediaLabel;
    LanguageDefinition* m_languageLabel;
    bool m_dirty;
    long m_usageId;
};

} // namespace QN

using QN::Usage;

#endif
