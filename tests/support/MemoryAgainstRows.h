#ifndef QN_TESTS_MEMORYAGAINSTROWS_H
#define QN_TESTS_MEMORYAGAINSTROWS_H

// Compares what the objects in memory say about the catalogue with its rows, read through the
// catalogue's own connection (outside any transaction: what is committed). For tests that make
// operations fail and then look for memory that ran ahead of the rows or fell behind them.

#include "model/elements/Element.h"
#include "model/records/Group.h"
#include "core/Image.h"
#include "core/ImageManager.h"
#include "model/records/ImageRecord.h"
#include "model/definitions/LanguageDefinition.h"
#include "model/records/Limit.h"
#include "model/records/Storage.h"
#include "model/records/Usage.h"
#include "database/sqlite/SQLiteStatement.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace QNTest {

inline std::set<long> IdsOf(const std::string& sql)
{
    std::set<long> ids;
    SQLiteStatement::RunText(QN_SQL_SITE(16), sql,
                             [&ids](const SQLiteRow& row) { ids.insert(row.Long(0)); });
    return ids;
}

inline std::string IdText(const std::set<long>& ids)
{
    std::string text = "{";
    for (long id : ids)
        text += (text.size() > 1 ? "," : "") + std::to_string(id);
    return text + "}";
}

inline const char* LanguageTable(int kind)
{
    switch (kind) {
    case QN::Element::PersonKind:
        return "QNPersonElement";
    case QN::Element::EventKind:
        return "QNEventElement";
    case QN::Element::LocationKind:
        return "QNLocationElement";
    case QN::Element::OtherKind:
        return "QNOtherElement";
    default:
        return "QNCommentElement";
    }
}

// Ids in memory against the ids of the rows, one kind of child of one picture. A child with an
// id must have its row; a row must have its child; a child without id must be dirty (waiting
// for a save), never clean as if it were stored.
template <class T>
void CompareChildren(const std::string& what, const std::vector<T*>& children, long (T::*idOf)() const,
                     const std::set<long>& rows, std::string& out)
{
    std::set<long> memory;
    for (T* child : children) {
        const long id = (child->*idOf)();
        if (id > 0)
            memory.insert(id);
        else if (!child->IsDirty())
            out += what + " without id is clean; ";
    }
    if (memory != rows)
        out += what + " ids " + IdText(memory) + " but rows " + IdText(rows) + "; ";
}

// Every difference, or the empty text. Pictures without id must own no child that claims a row.
inline std::string MemoryAgainstRows(const std::vector<QN::Image*>& images)
{
    std::string out;
    std::map<long, long> elementOwner;
    for (QN::Image* image : images) {
        const long id = image->GetImageId();
        const std::string tag = "picture " + std::to_string(id) + ": ";
        const std::string where = " WHERE imageId = " + std::to_string(id);
        if (id < 1) {
            for (QN::Element* e : image->GetAllElements())
                if (e->GetElementId() > 0)
                    out += tag + "element " + std::to_string(e->GetElementId()) + " of a picture without row; ";
            for (QN::Limit* l : image->GetLimits())
                if (l->GetLimitId() > 0)
                    out += tag + "limit of a picture without row; ";
            for (QN::Usage* u : image->GetUsages())
                if (u->GetUsageId() > 0)
                    out += tag + "usage of a picture without row; ";
            continue;
        }
        const std::set<long> storageRows = IdsOf("SELECT storageId FROM QNImage" + where);
        if (storageRows.size() != 1) {
            out += tag + "no row; ";
            continue;
        }
        const long storedStorage = *storageRows.begin();
        const QN::Storage* storage = image->GetStorage();
        if (!storage || storage->GetStorageId() != storedStorage)
            out += tag + "storage " + (storage ? std::to_string(storage->GetStorageId()) : "none") +
                   " but row " + std::to_string(storedStorage) + "; ";
        if (image->GetRecord()->GetStorageId() != storedStorage)
            out += tag + "record's storage " + std::to_string(image->GetRecord()->GetStorageId()) +
                   " but row " + std::to_string(storedStorage) + "; ";

        const std::vector<QN::Element*> elements = image->GetAllElements();
        CompareChildren(tag + "element", elements, &QN::Element::GetElementId,
                        IdsOf("SELECT elementId FROM QNElement" + where), out);
        for (QN::Element* e : elements) {
            const long elementId = e->GetElementId();
            if (elementId < 1)
                continue;
            auto owner = elementOwner.emplace(elementId, id);
            if (!owner.second)
                out += "element " + std::to_string(elementId) + " held by pictures " +
                       std::to_string(owner.first->second) + " and " + std::to_string(id) + "; ";
            std::set<long> stored;
            for (QN::LanguageDefinition* language : e->GetLanguages())
                if (e->IsLanguageStored(language))
                    stored.insert(language->GetDBCode());
            const std::set<long> languageRows =
                IdsOf(std::string("SELECT languageLabel FROM ") + LanguageTable(e->GetKind()) +
                      " WHERE elementId = " + std::to_string(elementId));
            if (stored != languageRows)
                out += tag + "element " + std::to_string(elementId) + " languages stored " +
                       IdText(stored) + " but rows " + IdText(languageRows) + "; ";
        }
        CompareChildren(tag + "limit", image->GetLimits(), &QN::Limit::GetLimitId,
                        IdsOf("SELECT limitId FROM QNLimit" + where), out);
        CompareChildren(tag + "usage", image->GetUsages(), &QN::Usage::GetUsageId,
                        IdsOf("SELECT usageId FROM QNUsage" + where), out);
        std::set<long> groups;
        for (QN::Group* group : image->GetGroups())
            groups.insert(group->GetGroupId());
        const std::set<long> links = IdsOf("SELECT groupId FROM QNGroupImageLink" + where);
        if (groups != links)
            out += tag + "groups " + IdText(groups) + " but links " + IdText(links) + "; ";
    }
    // The manager's storages against the storage rows.
    std::set<long> storages;
    for (QN::Storage* storage : QN::ImageManager::Instance().GetStorages()) {
        if (storage->GetStorageId() > 0)
            storages.insert(storage->GetStorageId());
        else
            out += "storage without id in the manager's list; ";
    }
    const std::set<long> storageRows = IdsOf("SELECT storageId FROM QNStorage");
    if (storages != storageRows)
        out += "storages " + IdText(storages) + " but rows " + IdText(storageRows) + "; ";
    return out;
}

} // namespace QNTest

#endif
