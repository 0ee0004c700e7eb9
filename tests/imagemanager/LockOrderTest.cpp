// One lock order: the database mutex (the image-manager mutex), the manager's own mutex, then
// an image's mutex, which is the last. An image operation that reaches the catalogue waits for
// the database mutex before it takes its own, so that a thread holding the database mutex can
// always still read the picture (the manager's own operations do: InsertNewImage, the file
// paths). Taken the other way round, the two threads wait for each other for ever.

#include "ImageManagerFixture.h"

#include "model/records/Group.h"
#include "model/records/Limit.h"
#include "model/elements/PersonElement.h"
#include "model/records/Usage.h"

#include <chrono>
#include <future>
#include <thread>

namespace ImageManagerTest {

namespace {

using LockOrderTest = CatalogueTest;

} // namespace

TEST_F(LockOrderTest, ImageOperationsTakeTheDatabaseMutexBeforeTheirOwn)
{
    Image* image = InsertImage();
    Group* group = Manager().NewGroup();
    group->SetName("G");
    Manager().SaveGroupIfDirty(group);
    PersonElement person;
    person.AddLanguage(Language("en"));
    person.SetName(Language("en"), "Ann");
    Storage* repository = Manager().GetStorageById(1);

    struct Case {
        const char* what;
        std::function<void()> operation;
    };
    const Case cases[] = {
        {"SetStorage", [&] { image->SetStorage(repository); }},
        {"Save", [&] {
             image->GetRecord()->SetCamera("camera");
             image->Save();
         }},
        {"AddLimit", [&] { image->AddLimit(Limit()); }},
        {"AddUsage", [&] { image->AddUsage(Usage()); }},
        {"AddOrUpdatePersonElement", [&] { image->AddOrUpdatePersonElement(person, nullptr); }},
        {"RemoveElement", [&] { image->RemoveElement(image->GetPersonElements().at(0)); }},
        {"AddGroup", [&] { image->AddGroup(group); }},
        {"RemoveGroup", [&] { image->RemoveGroup(group); }},
        {"IsInGroup", [&] { image->IsInGroup(group); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Another thread holds the database mutex, as the manager does around its image work.
        std::promise<void> held;
        std::promise<void> release;
        std::thread holder([&] {
            std::lock_guard<std::recursive_mutex> lock(Database::Mutex());
            held.set_value();
            release.get_future().wait();
        });
        held.get_future().wait();
        std::thread worker([&] {
            try {
                c.operation();
            } catch (const QNException&) {
            }
        });
        // Time for the operation to reach its locks; it then waits for the database mutex.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        auto reader = std::async(std::launch::async, [&] { return image->GetImageId(); });
        // A deadlock detector, not a speed limit: the read needs nothing the operation holds.
        const bool readable = reader.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        release.set_value();
        worker.join();
        holder.join();
        EXPECT_TRUE(readable) << "the operation held the picture's mutex while waiting for the "
                                 "database's";
        EXPECT_EQ(reader.get(), image->GetImageId());
    }
}

} // namespace ImageManagerTest
