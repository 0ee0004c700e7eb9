#ifndef QN_TESTS_METADATA_METADATAFIXTURE_H
#define QN_TESTS_METADATA_METADATAFIXTURE_H

// A temporary copy of the shipped profile with a small catalogue as the working folder; the
// stores load from it on first use; the prompt seam records every box and answers questions
// with the answer the test sets. Helpers build an image tray with a chosen selection and a
// metadata explorer over it.
//
// The catalogue: pictures 1, 2 and 3 (PNG, accepted), with
//   1  light 1 (Day),        latitude 48.5, created 2001-05-03 10:20:30
//   2  light 1 (Day),        latitude 48.5, created 2001-06-03 11:20:30
//   3  light 2 (Artificial), latitude 12,   created 2001-04-10, time not set

#include "model/definitions/FieldDefinition.h"
#include "core/Image.h"
#include "xml/XercesDataElementManager.h"
#include "support/ProfileFixture.h"
#include "tray/QNImageTray.h"
#include "explorer/QNMetadataExplorer.h"

#include <QApplication>
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace QNMetadataTest {

namespace fs = std::filesystem;

inline void ResetStores() { QNTest::ResetProfileStores(); }

inline std::string Label(const char* key) { return XercesLabelFile::Instance().GetLabel(key); }
inline QString QLabelText(const char* key) { return QString::fromStdString(Label(key)); }

// Lets posted events (block reloads, tree selection changes, queued signals) arrive.
inline void Pump()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Sets the Active flag of data-element categories (before the tree is built or rebuilt).
inline void SetCategoriesActive(std::initializer_list<const char*> names, bool active)
{
    for (const char* name : names)
        XercesDataElementManager::Instance().CategoryByName(name)->SetActive(active);
}

inline void SetAllCategoriesActive(bool active)
{
    SetCategoriesActive({"Technical", "General", "Group", "Person", "Event", "Location", "Other",
                         "Comment", "Author", "Distributor", "Limit", "Usage"},
                        active);
}

class MetadataFixture : public QNTest::ProfileFixture {
protected:
    QMessageBox::StandardButton Answer(const QNPrompt::Request& r) override
    {
        return r.buttons.testFlag(QMessageBox::Yes) ? answer : QMessageBox::Ok;
    }

    void TearDown() override
    {
        explorer.reset();
        tray.reset();
        ProfileFixture::TearDown();
    }

    // The catalogue of the header comment, connected.
    void FillAndConnect()
    {
        Sql("INSERT INTO QNImage (imageId, statusLabel, formatId, lightLabel, latitude, creationDate, "
            "creationTime) VALUES "
            "(1, 1, 2, 1, 48.5, 20010503, 102030), (2, 1, 2, 1, 48.5, 20010603, 112030), "
            "(3, 1, 2, 2, 12, 20010410, 999999);");
        ConnectCatalogue();
    }

    Image* Picture(long id) { return ImageManager::Instance().GetImageById(id); }

    // A tray with the pictures, the given ones selected (indexes into ids).
    void MakeTray(const std::vector<long>& ids, const std::vector<int>& selected)
    {
        tray = std::make_unique<QNImageTray>();
        tray->resize(400, 300);
        for (long id : ids)
            tray->AddImageWithThumbnail(Picture(id), false);
        for (int i : selected)
            tray->SetSelected(i, true);
    }

    void Select(const std::vector<int>& selected)
    {
        tray->DeselectAll(false);
        for (int i : selected)
            tray->SetSelected(i, true);
    }

    // The explorer, laid out and refreshed for the tray's selection.
    void MakeExplorer(bool editable = true)
    {
        explorer = std::make_unique<QNMetadataExplorer>();
        explorer->resize(600, 700);
        explorer->show();
        explorer->SetEditable(editable);
        Pump();
        explorer->Refresh();
        Pump();
    }

    QMessageBox::StandardButton answer = QMessageBox::Yes;
    std::unique_ptr<QNImageTray> tray;
    std::unique_ptr<QNMetadataExplorer> explorer;
};

} // namespace QNMetadataTest

#endif
