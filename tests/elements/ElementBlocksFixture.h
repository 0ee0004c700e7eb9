#ifndef QN_TESTS_ELEMENTBLOCKS_ELEMENTBLOCKSFIXTURE_H
#define QN_TESTS_ELEMENTBLOCKS_ELEMENTBLOCKSFIXTURE_H

// The blocks fixture with pictures whose elements are stored in the catalogue, switches for
// the active content languages and fields (made in the profile before the stores load), and
// the add element dialog answered by a test runner.

#include "metadata/BlocksFixture.h"

#include "model/elements/CommentElement.h"
#include "model/elements/EventElement.h"
#include "model/definitions/LanguageDefinition.h"
#include "model/elements/PersonElement.h"
#include "elements/QNAddElementDialog.h"
#include "elements/QNElementTextBlock.h"
#include "controls/QNHistoryCombo.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <initializer_list>

namespace QNElementBlocksTest {

using QNBlocksTest::Label;

class ElementBlocksFixture : public QNBlocksTest::BlocksFixture {
protected:
    void SetUp() override
    {
        BlocksFixture::SetUp();
        host->show();
    }

    // English is the shipped active language; these become active as well.
    void ActivateLanguages(std::initializer_list<const char*> locales)
    {
        static const std::map<std::string, std::string> codes = {{"de", "33"}, {"fr", "48"}};
        for (const char* locale : locales)
            Edit("QNDataElements.xml",
                 "Active=\"false\" DBCode=\"" + codes.at(locale) + "\" Locale=\"" + locale + "\"",
                 "Active=\"true\" DBCode=\"" + codes.at(locale) + "\" Locale=\"" + locale + "\"");
        ResetStores();
    }

    // type: the entry's FieldType ("String", "Language", "Integer").
    void DeactivateField(const std::string& key, const std::string& type = "String")
    {
        const std::string entry = "Label=\"" + key + "\" FieldType=\"" + type + "\" Active=";
        Edit("QNDataElements.xml", entry + "\"true\"", entry + "\"false\"");
        ResetStores();
    }

    void SetDefaultLocale(const std::string& locale)
    {
        Edit("QNConfiguration.xml", "<DefaultLocale>en</DefaultLocale>",
             "<DefaultLocale>" + locale + "</DefaultLocale>");
        ResetStores();
    }

    static LanguageDefinition* Lang(const char* locale)
    {
        return XercesDataElementManager::Instance().LanguageByLocale(locale);
    }

    // Picture 1 with the Person element 10, its texts in the languages given (DBCodes).
    void StorePerson(std::initializer_list<int> languages)
    {
        std::string sql = "INSERT INTO QNImage (imageId, statusLabel, formatId) VALUES (1, 1, 2);"
                          "INSERT INTO QNElement (elementId, imageId, type) VALUES (10, 1, 0);";
        for (int code : languages) {
            const std::string c = std::to_string(code);
            sql += "INSERT INTO QNPersonElement VALUES (10, " + c + ", 'title" + c + "', 'name" + c +
                   "', 'seen" + c + "', 'unseen" + c + "');";
        }
        Sql(sql);
        ConnectCatalogue();
    }

    PersonElement* StoredPerson()
    {
        Image* image = Picture(1);
        return image && !image->GetPersonElements().empty() ? image->GetPersonElements().front()
                                                             : nullptr;
    }

    // Answers the add element dialog: records what it offered, chooses the language (when
    // given) and presses OK, or Cancel without one.
    struct DialogSeen {
        int runs = 0;
        QString title, name, seen, unseen;
        QStringList languages;
        bool kindChangeable = true;
    };
    QNAddElementDialog::Runner AnswerAddDialog(DialogSeen& seen, const char* chooseLocale,
                                               const QString& newSeen = {})
    {
        return [&seen, chooseLocale, newSeen](QNAddElementDialog& d) {
            ++seen.runs;
            d.InitDialog();
            seen.title = d.m_title;
            seen.name = d.m_name;
            seen.seen = d.m_seen;
            seen.unseen = d.m_unseen;
            for (int i = 0; i < d.LanguageList()->count(); ++i)
                seen.languages << d.LanguageList()->item(i)->text();
            for (int kind = 0; kind < 5; ++kind)
                if (d.KindRadio(kind) && d.KindRadio(kind)->isEnabled())
                    seen.kindChangeable = seen.kindChangeable && kind == d.m_kind;
            if (!chooseLocale)
                return false;
            const QString wanted = QString::fromStdString(Lang(chooseLocale)->GetLabelText());
            for (int i = 0; i < d.LanguageList()->count(); ++i)
                if (d.LanguageList()->item(i)->text() == wanted)
                    d.LanguageList()->setCurrentRow(i);
            if (!newSeen.isEmpty())
                d.SeenEdit()->setPlainText(newSeen);
            d.accept();
            return d.result() == QDialog::Accepted;
        };
    }

    static QStringList ChoiceItems(const QNMultiLanguageElementBlock& block)
    {
        QStringList items;
        if (QComboBox* c = block.LanguageChoice())
            for (int i = 0; i < c->count(); ++i)
                items << c->itemText(i);
        return items;
    }

    static QString LangText(const char* locale)
    {
        return QString::fromStdString(Lang(locale)->GetLabelText());
    }

    // A user edit of a multi-line field.
    static void Type(QPlainTextEdit* edit, const QString& text)
    {
        ASSERT_NE(edit, nullptr);
        edit->setPlainText(text);
    }
};

} // namespace QNElementBlocksTest

#endif
