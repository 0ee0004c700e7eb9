// The program's operations while another program holds a read transaction on the catalogue (a
// second connection left at "BEGIN; SELECT ..."), so that every commit waits the busy timeout
// and fails: adding elements, limits and usages to several pictures, re-import, the overspill
// export's move, delete and edits. After each, memory must say what the rows say; once the
// reader has gone, each operation goes through and memory and rows still agree.

#include "FileHelpersFixture.h"

#include "model/records/Group.h"
#include "model/records/Limit.h"
#include "model/elements/PersonElement.h"
#include "model/records/Usage.h"
#include "elements/ElementAddition.h"
#include "export/QNExportEngine.h"
#include "limits/RecordAddition.h"
#include "files/ImageFileHelpers.h"
#include "support/HeldReader.h"
#include "support/MemoryAgainstRows.h"
#include "support/ShortBusyTimeout.h"

#include <algorithm>

namespace FileHelpersTest {

namespace {

class HeldReaderOperations : public CatalogueTest {
protected:
    static LanguageDefinition* English()
    {
        return XercesDataElementManager::Instance().LanguageByLocale("en");
    }
    static PersonElement Person(const std::string& name)
    {
        PersonElement person;
        person.AddLanguage(English());
        person.SetName(English(), name);
        return person;
    }

    // A stored picture with its file, a person, a limit, a usage and a group.
    Image* Picture(Storage* storage, const std::string& name, Group* group)
    {
        Image* image = InsertImage(storage, storage ? name : "");
        WritePicture(image->GetFilePath(), 64, 48);
        image->AddOrUpdatePersonElement(Person(name), nullptr);
        image->AddLimit(Limit());
        image->AddUsage(Usage());
        EXPECT_TRUE(image->AddGroup(group));
        return image;
    }
};

struct Operation {
    const char* what;
    std::function<bool()> run; // true when it went through
};

bool Attempt(const Operation& operation)
{
    try {
        return operation.run();
    } catch (const QNException&) {
        return false;
    }
}

} // namespace

TEST_F(HeldReaderOperations, MemoryAndRowsAgreeAfterEveryOperation)
{
    Group* group = Manager().NewGroup();
    group->SetName("Holidays");
    Manager().SaveGroupIfDirty(group);
    Group* later = Manager().NewGroup();
    later->SetName("Later");
    Manager().SaveGroupIfDirty(later);
    Storage* disc = AddStorage(Dir() / "disc", "Disc");
    Image* a = Picture(nullptr, "a", group);
    Image* b = Picture(nullptr, "b", group);
    Image* c = Picture(nullptr, "c", group);
    Image* onDisc = Picture(disc, "d.jpg", group);
    DisplayImagePath(onDisc); // its preview in the repository
    std::vector<Image*> pictures{a, b, c, onDisc};
    ASSERT_EQ(QNTest::MemoryAgainstRows(pictures), "");
    const PersonElement person = Person("added");
    QNTest::ShortBusyTimeout timeout;

    const Operation operations[] = {
        {"elements to several pictures",
         [&] { return AddElementsToImages({a, b, c}, {&person}).size() == 3; }},
        {"limits to several pictures", [&] { return AddLimitToImages({a, b, c}, Limit()).size() == 3; }},
        {"usages to several pictures", [&] { return AddUsageToImages({a, b, c}, Usage()).size() == 3; }},
        {"re-import", [&] { return ReimportImage(onDisc); }},
        {"overspill export",
         [&] {
             QNExportEngine engine({a});
             engine.SetTargetFolder((Dir() / "out").string());
             engine.SetExportType(QNExportEngine::Overspill);
             engine.SetVolumeName("Disc 2");
             return engine.RunExport();
         }},
        {"edits",
         [&] {
             b->GetRecord()->SetCamera("camera");
             PersonElement* first = b->GetPersonElements().at(0);
             first->SetName(English(), "edited");
             first->SetDirty(true);
             b->Save();
             return true;
         }},
        {"element removed", [&] {
             b->RemoveElement(b->GetPersonElements().at(0));
             return true;
         }},
        {"group link", [&] { return b->AddGroup(later); }},
        {"delete", [&] {
             Manager().DeleteImage(c->GetImageId(), false);
             pictures.erase(std::find(pictures.begin(), pictures.end(), c));
             return true;
         }},
    };

    fs::create_directories(Dir() / "out");
    for (const Operation& operation : operations) {
        SCOPED_TRACE(operation.what);
        {
            QNTest::HeldReader reader(Database::ReadSetting("DatabasePath"));
            EXPECT_FALSE(Attempt(operation));
        }
        EXPECT_EQ(QNTest::MemoryAgainstRows(pictures), "");
    }
    // Whatever waited in memory for a save (the edits) goes in with the next one.
    for (const Operation& operation : operations) {
        SCOPED_TRACE(std::string(operation.what) + ", without the reader");
        EXPECT_TRUE(Attempt(operation));
        EXPECT_EQ(QNTest::MemoryAgainstRows(pictures), "");
    }
    EXPECT_EQ(Value("SELECT COUNT(*) FROM QNImage"), "3");
    EXPECT_EQ(a->GetStorage()->GetVolumeName(), "Disc 2");
    EXPECT_TRUE(onDisc->GetStorage()->IsRepository());
    EXPECT_EQ(Value("SELECT camera FROM QNImage WHERE imageId = " + std::to_string(b->GetImageId())),
              "camera");
}

} // namespace FileHelpersTest
