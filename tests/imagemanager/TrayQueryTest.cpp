// The tray's query of a large catalogue: a short first statement for the first screens, then
// the whole list without the ids handed out already; deletes of many pictures skip the lists.

#include "ImageManagerFixture.h"

#include <algorithm>

namespace ImageManagerTest {

namespace {

using TrayQueryTest = CatalogueTest;

std::vector<long> IdsOf(const std::vector<Image*>& images)
{
    std::vector<long> ids;
    for (const Image* image : images)
        ids.push_back(image->GetImageId());
    return ids;
}

TEST_F(TrayQueryTest, TheFirstIdsComeFirstAndTheRestOnceEach)
{
    // Creation dates out of the ids' order: the query's own order is what the tray shows.
    for (int i = 0; i < 12; ++i) {
        const long id = AddImageRow(i == 5 ? 0 : 1);
        Exec("UPDATE QNImage SET creationDate = " + std::to_string(20030101 + (i * 7) % 12) +
             " WHERE imageId = " + std::to_string(id));
    }
    Manager().RunImageQuery(1);
    std::vector<Image*> whole;
    while (Manager().FetchNextImages(1, whole, 4) > 0) {
    }
    ASSERT_EQ(whole.size(), 11u);

    for (int first : {1, 3, 4, 10, 11, 50}) {
        Manager().RunFirstImageQuery(1, first);
        std::vector<Image*> images;
        while (Manager().FetchNextImages(1, images, 4) > 0) {
        }
        EXPECT_EQ(IdsOf(images), IdsOf(whole)) << first;
    }

    // A picture that comes in between the two statements is listed once.
    Manager().RunFirstImageQuery(1, 2);
    std::vector<Image*> images;
    EXPECT_EQ(Manager().FetchNextImages(1, images, 2), 2);
    const long late = AddImageRow(1);
    while (Manager().FetchNextImages(1, images, 10) > 0) {
    }
    std::vector<long> ids = IdsOf(images);
    EXPECT_EQ(ids.size(), 12u);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), late), 1);
}

TEST_F(TrayQueryTest, DeletedPicturesAreSkippedAndForgottenIdsComeBackOnce)
{
    std::vector<long> ids;
    for (int i = 0; i < 6; ++i)
        ids.push_back(AddImageRow(1));
    Manager().AddCatalogueIds(ids);
    Manager().RunFirstImageQuery(1, 2);
    std::vector<Image*> images;
    ASSERT_EQ(Manager().FetchNextImages(1, images, 1), 1);
    for (long id : {ids[1], ids[3], ids[4]}) {
        Manager().GetImageById(id);
        Manager().DeleteImage(id, false);
    }
    while (Manager().FetchNextImages(1, images, 10) > 0) {
    }
    EXPECT_EQ(IdsOf(images), (std::vector<long>{ids[0], ids[2], ids[5]}));
    EXPECT_EQ(Manager().GetCatalogueIds(), (std::vector<long>{ids[0], ids[2], ids[5]}));

    // An id the list forgot may be added again (a later picture took it): once, at the end.
    Manager().GetImageById(ids[2]);
    Manager().DeleteImage(ids[2], false);
    Manager().AddCatalogueId(ids[2]);
    Manager().AddCatalogueId(ids[2]);
    EXPECT_EQ(Manager().GetCatalogueIds(), (std::vector<long>{ids[0], ids[5], ids[2]}));
}

} // namespace

} // namespace ImageManagerTest
