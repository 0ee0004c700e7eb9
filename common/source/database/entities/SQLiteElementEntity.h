#ifndef QN_DATABASE_SQLITE_SQLITEELEMENTENTITY_H
#define QN_DATABASE_SQLITE_SQLITEELEMENTENTITY_H

#include "database/sqlite/SQLiteStatement.h"

#include <cstddef>
#include <string>
#include <vector>

namespace QN {

class LanguageDefinition;

// What the five element kinds share on SQLite: one row per element in QNElement (its type is
// the DBCode of the kind's data-element category) and one row per element and language in
// the kind's language table. The kinds supply their language statements, the lines of their
// throw sites and the two hooks that write one language row.
//
// Codes: 20 deleting, 21 loading, 22 storing a stored element, 23 inserting a new one.
// Nothing is stored while the owning picture id is below 1.
template <class Interface>
class SQLiteElementEntity : public Interface {
public:
    ~SQLiteElementEntity() override;

    // With an owning picture, deletes the language's row (whether or not it was stored),
    // then drops the language from the element; a failed delete leaves the element as it was.
    bool RemoveLanguage(const LanguageDefinition* language) override;
    // Stored element: update its row, update each stored language, insert each new one.
    // New element: insert its row and every language. All in one transaction: a failure
    // rolls the rows back and leaves id, stored flags and dirty flag as before the save.
    void Save() override;
    // With an owning picture and when stored: deletes the element row and its language
    // rows in one transaction; the id becomes -1 (and the element dirty), the languages and
    // texts stay. A failure changes nothing.
    void Remove() override;
    bool LoadForImage(long imageId) override;
    // The next listed element with all its languages (a code no longer defined becomes a
    // stand-in language that keeps the code).
    bool Next() override;
    // Fills the language-row cache with the rows of one element.
    virtual bool LoadLanguages(long elementId);

protected:
    // Source file (__FILE__ of the kind) and the lines of the kind's throw sites.
    struct Sites {
        const char* file;
        int updateElement;
        int updateLanguage;
        int insertLanguageOfStored;
        int insertElement;
        int insertLanguageOfNew;
        int deleteElement;
        int deleteLanguages;
        int deleteLanguage;
        int selectElements;
        int selectLanguages;
    };
    // The kind's language statements that take no texts.
    struct LanguageStatements {
        const char* deleteLanguage;  // elementId, the language's DBCode
        const char* deleteLanguages; // elementId
        const char* selectLanguages; // elementId; languageLabel, then the kind's texts
    };

    SQLiteElementEntity(const Sites& sites, const LanguageStatements& statements);
    SQLiteElementEntity(const SQLiteElementEntity& other) = default;
    SQLiteElementEntity& operator=(const SQLiteElementEntity& other) = default;

    // Writes the row of one language of this element: elementId, DBCode and the kind's texts.
    virtual void InsertLanguage(const SQLiteSite& site, long elementId,
                                const LanguageDefinition* language) = 0;
    virtual void UpdateLanguage(const SQLiteSite& site, long elementId,
                                const LanguageDefinition* language) = 0;
    // Sets the texts of a language from a language row, in the order of the select.
    virtual void SetTexts(const LanguageDefinition* language,
                          const std::vector<std::string>& texts) = 0;

    static int LanguageCode(const LanguageDefinition* language);

    // The element row's shapeId column: -1 (no shape) unless a kind keeps something of its
    // own there; the loaded value is handed back to the kind.
    virtual long ShapeCode() const { return -1; }
    virtual void SetShapeCode(long /*shapeId*/) {}

private:
    struct ElementRow {
        long elementId;
        long imageId;
        long shapeId;
    };
    struct LanguageRow {
        short languageLabel;
        std::vector<std::string> texts;
    };

    SQLiteSite Site(int code, int line) const { return SQLiteSite{code, m_sites.file, line}; }
    // The DBCode of the kind's category, looked up at every use.
    int Type() const;

    Sites m_sites;
    LanguageStatements m_statements;
    std::vector<ElementRow> m_elementRows;
    std::vector<LanguageRow> m_languageRows;
    std::size_t m_elementCursor;
    std::size_t m_languageCursor;
};

// The three kinds whose languages hold a seen and an unseen text (event, location, other).
template <class Interface>
class SQLiteSeenUnseenElementEntity : public SQLiteElementEntity<Interface> {
public:
    ~SQLiteSeenUnseenElementEntity() override;

protected:
    using Base = SQLiteElementEntity<Interface>;

    // insertLanguage: elementId, DBCode, seen, unseen; updateLanguage: seen, unseen,
    // elementId, DBCode.
    SQLiteSeenUnseenElementEntity(const typename Base::Sites& sites,
                                  const typename Base::LanguageStatements& statements,
                                  const char* insertLanguage, const char* updateLanguage);
    SQLiteSeenUnseenElementEntity(const SQLiteSeenUnseenElementEntity& other) = default;
    SQLiteSeenUnseenElementEntity& operator=(const SQLiteSeenUnseenElementEntity& other) = default;

    void InsertLanguage(const SQLiteSite& site, long elementId,
                        const LanguageDefinition* language) override;
    void UpdateLanguage(const SQLiteSite& site, long elementId,
                        const LanguageDefinition* language) override;
    void SetTexts(const LanguageDefinition* language,
                  const std::vector<std::string>& texts) override;

private:
    const char* m_insertLanguage;
    const char* m_updateLanguage;
};

} // namespace QN

#endif
