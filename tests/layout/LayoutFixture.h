#ifndef QN_TESTS_LAYOUT_LAYOUTFIXTURE_H
#define QN_TESTS_LAYOUT_LAYOUTFIXTURE_H

// A temporary copy of the shipped profile with a catalogue of sample pictures as the working
// folder, the application profile emptied, every message box answered, and the program's fonts
// (those the application makes from the configuration, and the Qt application's font) at a
// chosen multiple of their point size for the test's windows.
//
// The catalogue: pictures 1 and 2 (accepted), with different values in every block so that a
// selection of both shows the multiple-values texts and conflict icons; picture 3 is new.
//   1  a person (in English and German), an event, a location, an other and a comment
//      element; groups Holiday and Family; author and distributor; two limits and two usages
//   2  a person element; group Holiday; another author; one limit and one usage

#include "core/ImageManager.h"
#include "model/search/Search.h"
#include "xml/XercesConfigurationFile.h"
#include "xml/XercesDataElementManager.h"
#include "xml/XercesLabelFile.h"
#include "xml/XercesSearchFile.h"
#include "xml/XercesUserFile.h"
#include "database/Database.h"
#include "support/TestSupport.h"
#include "controls/QNAppFonts.h"
#include "system/QNPrompt.h"
#include "settings/QNSettingsSheet.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFont>
#include <QSettings>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace QNLayoutTest {

namespace fs = std::filesystem;

inline const char* const kSampleCatalogue = R"SQL(
INSERT INTO QNImage (imageId, statusLabel, formatId, camera, program, width, height, fileSize,
    lightLabel, seasonLabel, creationCountryLabel, latitude, longitude, altitude, creationDate,
    creationTime, importDate, importTime, priorFileName)
  VALUES (1, 1, 2, 'Canon EOS 5D', 'Darktable 4.2', 4000, 3000, 5242880, 1, 2, 57, 48.5, 11.25,
    520, 20010503, 102030, 20240101, 120000, 'IMG_0001.JPG'),
         (2, 1, 2, 'Nikon D750', '', 6016, 4016, 7340032, 2, 1, 77, 12, -3.5, 0, 20010603,
    112030, 20240101, 120100, 'DSC_0002.JPG'),
         (3, 0, 2, '', '', 640, 480, 1024, 0, 0, 0, 0, 0, 0, 99999999, 999999, 20240102, 90000, '');
INSERT INTO QNElement (elementId, imageId, type) VALUES
  (10, 1, 0), (11, 1, 1), (12, 1, 2), (13, 1, 3), (14, 1, 4), (20, 2, 0);
INSERT INTO QNPersonElement VALUES
  (10, 38, 'Dr', 'Marigold Hartley-Finch', 'in the garden', 'her sister'),
  (10, 33, 'Dr', 'Marigold Hartley-Finch', 'im Garten', 'ihre Schwester'),
  (20, 38, '', 'Tom Baker', 'at the station', '');
INSERT INTO QNEventElement VALUES (11, 38, 'summer fete', 'the rain');
INSERT INTO QNLocationElement VALUES (12, 38, 'Kew Gardens', 'the river');
INSERT INTO QNOtherElement VALUES (13, 38, 'a red bicycle', '');
INSERT INTO QNCommentElement VALUES (14, 38, 'Taken after the prize giving.');
INSERT INTO QNGroup (groupId, name, description) VALUES
  (1, 'Holiday', 'Summer holidays'), (2, 'Family', 'Family gatherings'), (3, 'Work', '');
INSERT INTO QNGroupImageLink (groupId, imageId) VALUES (1, 1), (2, 1), (1, 2);
INSERT INTO QNAuthor (authorId, title, name, email, url, phone, street1, postcode, city, countryLabel,
    languageLabel)
  VALUES (1, 'Ms', 'Ann Example', 'ann@example.org', 'https://example.org/ann', '+44 20 7946 0000',
    '1 High Street', 'AB1 2CD', 'Oxford', 77, 38),
         (2, '', 'Bob Sample', 'bob@example.org', '', '', '', '', 'Leeds', 77, 38);
INSERT INTO QNAuthorImageLink (authorId, imageId) VALUES (1, 1), (2, 2);
INSERT INTO QNCompany (companyId, name, contactName, contactEmail, city, countryLabel, languageLabel)
  VALUES (1, 'Example Pictures Ltd', 'Carol Agent', 'carol@example.org', 'London', 77, 38);
INSERT INTO QNCompanyImageLink (companyId, imageId) VALUES (1, 1);
INSERT INTO QNLimit (limitId, imageId, startDate, stopDate, description, typeLabel) VALUES
  (1, 1, 20010503, 20011231, 'press only', 1), (2, 1, 20020101, 99999999, '', 2),
  (3, 2, 20050101, 20051231, 'no adverts', 1);
INSERT INTO QNUsage (usageId, imageId, username, usageDate, usageTime, mediaLabel, method,
    languageLabel) VALUES
  (1, 1, 'Ann', 20030405, 60708, 1, 'poster in the hall', 38), (2, 1, 'Bob', 99999999, 999999, 2, '', 38),
  (3, 2, 'Ann', 20040101, 100000, 1, 'calendar', 38);
)SQL";

inline void ResetStores()
{
    XercesConfigurationFile::ResetInstance();
    XercesUserFile::ResetInstance();
    XercesLabelFile::ResetInstance();
    XercesDataElementManager::ResetInstance();
    XercesSearchFile::ResetInstance();
}

inline QString Label(const char* key)
{
    return QString::fromStdString(XercesLabelFile::Instance().GetLabel(key));
}

// Lets posted events (block reloads, tree selection changes, queued calls) arrive.
inline void Pump()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

class LayoutFixture {
public:
    // scale: the application font's point size is multiplied by it while the fixture lives.
    explicit LayoutFixture(double scale) : m_scale(scale)
    {
        static const QFont original = QApplication::font();
        m_original = original;
        QFont font = original;
        font.setPointSizeF(original.pointSizeF() * scale);
        QApplication::setFont(font);

        QNTest::CopyShippedProfile(m_dir.Path());
        const fs::path catalogue = m_dir / "catalogue.db";
        QNTest::CreateCatalogue(catalogue);
        QNTest::WriteFile(m_dir / "sample.sql", kSampleCatalogue);
        const std::string fill =
            "sqlite3 '" + catalogue.string() + "' < '" + (m_dir / "sample.sql").string() + "'";
        if (std::system(fill.c_str()) != 0)
            ADD_FAILURE() << "cannot fill the catalogue";
        fs::create_directory(m_dir / "repository");
        m_cwd = std::make_unique<QNTest::ScopedCwd>(m_dir.Path());
        ResetStores();
        QSettings().clear();
        m_prompt = std::make_unique<QNPrompt::ScopedHandler>([](const QNPrompt::Request& r) {
            return r.buttons.testFlag(QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::No;
        });
        if (!Database::Connect())
            ADD_FAILURE() << "cannot connect the catalogue";
        ImageManager::ResetInstance();
        Search::SetLastSearch(Search());
        // The fonts the application object installs at start-up.
        m_fonts.Create();
        m_fonts.Scale(scale);
        QNAppFonts::Install(&m_fonts);
    }

    ~LayoutFixture()
    {
        QNAppFonts::Install(nullptr);
        QNSettingsSheet::GetHooks() = QNSettingsSheet::Hooks{};
        Search::SetLastSearch(Search());
        if (Database::IsConnected()) {
            ImageManager::ResetInstance();
            Database::Disconnect();
        }
        m_prompt.reset();
        ResetStores();
        m_cwd.reset();
        QApplication::setFont(m_original);
    }

    LayoutFixture(const LayoutFixture&) = delete;
    LayoutFixture& operator=(const LayoutFixture&) = delete;

    fs::path Folder() const { return m_dir.Path(); }
    double Scale() const { return m_scale; }

private:
    using Path = std::filesystem::path;
    double m_scale;
    QFont m_original;
    QNAppFonts m_fonts;
    QNTest::TempDir m_dir;
    std::unique_ptr<QNTest::ScopedCwd> m_cwd;
    std::unique_ptr<QNPrompt::ScopedHandler> m_prompt;
};

} // namespace QNLayoutTest

#endif
