#ifndef QN_DATABASE_SQLITE_SQLITEADDRESSENTITY_H
#define QN_DATABASE_SQLITE_SQLITEADDRESSENTITY_H

#include "model/definitions/CountryDefinition.h"
#include "model/definitions/LanguageDefinition.h"
#include "model/definitions/DataElementManager.h"
#include "database/Database.h"
#include "database/DatabaseTransaction.h"
#include "database/entities/SQLiteAddressRows.h"
#include "database/entities/SQLiteImageLinks.h"

#include <array>
#include <string>

namespace QN {

// The persistence that the records with a postal address share (authors in QNAuthor,
// distributors in QNCompany, and their links to pictures): EntityBase is the kind's entity
// interface, over an AddressRecord. The kind gives its statements and links (with their throw
// sites) and the five texts of its own that stand before the address in a row; the address,
// the country, the language and the id are handled here. Rows load, save and fill the cursor
// of LoadAll and LoadForImage as SQLiteAddressRows does; Next copies a row into the object.
template <class EntityBase>
class SQLiteAddressEntity : public EntityBase {
public:
    using KindTexts = std::array<std::string, 5>;

    void Load(long id) override
    {
        DatabaseLock lock;
        m_records.Load(id, [this](const SQLiteAddressRows::Row& row) { Apply(row); });
    }
    void Save() override
    {
        DatabaseLock lock;
        KeepForRollBack();
        this->SetRecordId(m_records.Save(this->IsStored(), Values()));
        this->SetDirty(false);
    }
    bool LinkImage(long imageId) override
    {
        return m_links.Link(this->IsStored(), this->GetRecordId(), imageId);
    }
    bool UnlinkImage(long imageId) override
    {
        return m_links.Unlink(this->IsStored(), this->GetRecordId(), imageId);
    }
    bool UnlinkAllImages() override
    {
        return m_links.UnlinkAll(this->IsStored(), this->GetRecordId());
    }
    int CountImages() override { return m_links.Count(this->IsStored(), this->GetRecordId()); }
    bool IsLinked(long imageId) override { return m_links.IsLinked(this->GetRecordId(), imageId); }
    void Reload() override
    {
        DatabaseLock lock;
        if (this->IsStored())
            Load(this->GetRecordId());
    }
    void Remove() override
    {
        DatabaseLock lock;
        if (m_links.RemoveRecord(this->IsStored(), this->GetRecordId())) {
            KeepForRollBack();
            this->SetRecordId(-1);
        }
    }
    bool LoadForImage(long imageId) override
    {
        DatabaseLock lock;
        return m_records.LoadForImage(imageId);
    }
    bool LoadAll() override
    {
        DatabaseLock lock;
        return m_records.LoadAll();
    }
    bool Next() override
    {
        DatabaseLock lock;
        return m_records.Next([this](const SQLiteAddressRows::Row& row) { Apply(row); });
    }

protected:
    SQLiteAddressEntity(const SQLiteAddressRows::Statements& statements,
                        const SQLiteImageLinks& links)
        : m_records(statements), m_links(links)
    {
    }

    // The kind's own texts, in their column order.
    virtual KindTexts GetKindTexts() const = 0;
    virtual void SetKindTexts(const KindTexts& texts) = 0;

private:
    // Until the outermost commit the row may still roll back, and the id and dirty flag with
    // it: registers their undo.
    void KeepForRollBack()
    {
        const long id = this->GetRecordId();
        const bool dirty = this->IsDirty();
        DatabaseTransaction::UndoOnRollBack(*this, [this, id, dirty] {
            this->SetRecordId(id);
            this->SetDirty(dirty);
        });
    }
    void Apply(const SQLiteAddressRows::Row& r)
    {
        DataElementManager& elements = DataElementManager::Instance();
        const auto& t = r.texts;
        SetKindTexts({t[0], t[1], t[2], t[3], t[4]});
        this->SetStreet1(t[5]);
        this->SetStreet2(t[6]);
        this->SetPostcode(t[7]);
        this->SetCity(t[8]);
        this->SetState(t[9]);
        this->SetCountryLabel(elements.CountryByCode(r.country));
        this->SetLanguageLabel(elements.LanguageByCode(r.language));
        this->SetRecordId(r.id);
        this->SetDirty(false);
    }
    // The object's values as a row.
    SQLiteAddressRows::Row Values() const
    {
        const KindTexts own = GetKindTexts();
        const CountryDefinition* country = this->GetCountryLabel();
        const LanguageDefinition* language = this->GetLanguageLabel();
        return {this->GetRecordId(),
                {own[0], own[1], own[2], own[3], own[4], this->GetStreet1(), this->GetStreet2(),
                 this->GetPostcode(), this->GetCity(), this->GetState()},
                country ? country->GetDBCode() : 0,
                language ? language->GetDBCode() : 0};
    }

    SQLiteAddressRows m_records;
    const SQLiteImageLinks& m_links;
};

} // namespace QN

#endif
