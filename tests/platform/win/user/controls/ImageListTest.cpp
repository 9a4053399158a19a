#include "platform/win/user/controls/CommCtrl.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace win;

namespace {

// A program that ends without its libraries' shut-downs (Qt ends it with exit(1) when its display goes)
// destroys an image list a static object holds after the static objects made later, the window system's
// table of image lists among them: the table must still be there. In a process of its own, where the object
// comes before the table's first use (the sanitizers of the test build see a read of the freed table).
TEST(ImageListTest, AnImageListHeldByAStaticObjectIsDestroyedAtExit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            struct Held {
                HIMAGELIST List = nullptr;
                ~Held() {
                    if (!ImageList_Destroy(List))
                        std::_Exit(2);
                }
            };
            static Held held;
            held.List = ImageList_Create(16, 16, ILC_COLOR32, 1, 1);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
