// The multi-image view's background loads, through a test format whose reader is slow: a cell scrolled out
// stops its load and scrolled back asks again, a view destroyed with loads running waits for them, and
// random orders of requests, finishes, inserts and deletes lose no request and store every image in the
// entry it was read for.
#include "imaging/core/ImageKitMView.h"

#include "imaging/core/IKVirtualDibList.h"
#include "imaging/io/IOComponent.h"
#include "imaging/io/IOFormatRegistry.h"
#include "platform/vcl/Canvas.h"
#include "platform/vcl/GraphicsObjects.h"
#include "platform/vcl/Streams.h"
#include "tests/imaging/core/IKMViewFixture.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <random>
#include <thread>

using namespace imaging;

namespace {

constexpr int32_t MViewSlowFormat = 9176;
// While closed, the reader waits (until told to abort).
std::atomic<bool> MViewGateOpen{true};
// Readers that have started.
std::atomic<int> MViewReads{0};

// The file holds a decimal number: the picture is 4 x 4 of that colour. A random short pause makes the
// loads end in any order.
void MViewSlowRead(vcl::TStream* stream, TIKBitmap* bitmap, TIOParamsVals&, TIKProgressContext& progress,
                   TIKReadMode) {
    ++MViewReads;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!MViewGateOpen && !progress.IsAborting() && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    thread_local std::minstd_rand pause(std::hash<std::thread::id>()(std::this_thread::get_id()));
    std::this_thread::sleep_for(std::chrono::microseconds(pause() % 500));
    std::string text(size_t(stream->GetSize()), '\0');
    stream->Read(text.data(), int32_t(text.size()));
    bitmap->Allocate(4, 4, ikbf24Bit);
    bitmap->Fill(std::atoi(text.c_str()));
}

void MViewRegisterSlowFormat() {
    static const bool registered = [] {
        RegisterFormatEntry({MViewSlowFormat, "Slow multi-view test format", "mviewslow", MViewSlowRead});
        return true;
    }();
    (void)registered;
}

class ImageKitMViewLoadTest : public iktest::MViewFixture {
protected:
    void SetUp() override {
        MViewFixture::SetUp();
        MViewRegisterSlowFormat();
        MViewGateOpen = true;
        FDir = Scratch();
        View->SetThumbWidth(10);
        View->SetThumbHeight(10);
        View->SetHorizBorder(2);
        View->SetVertBorder(2);
    }
    void TearDown() override {
        MViewGateOpen = true;
        MViewFixture::TearDown();
    }
    // A file whose picture has the colour id.
    std::string File(int32_t id) {
        const std::string name = (FDir / (std::to_string(id) + ".mviewslow")).string();
        std::ofstream(name) << id;
        return name;
    }
    void Paint() {
        FOut.SetPixelFormat(vcl::pf24bit);
        FOut.SetSize(250, 200);
        View->PaintTo(FOut.GetCanvas());
    }
    // Pumps until the condition holds (false after 20 s).
    template <class F> bool PumpUntil(F condition) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    int32_t StoredColour(int32_t index) {
        vcl::TBitmap* b = View->GetImageBitmap(index);
        const int32_t c = b ? iktest::MViewPixel(*b, 1, 1) : -1;
        View->GetImageCache()->ReleaseBitmap(b, false);
        return c;
    }

    std::filesystem::path FDir;
    vcl::TBitmap FOut;
};

TEST_F(ImageKitMViewLoadTest, ACellScrolledOutStopsItsLoad) {
    View->SetGridWidth(1);
    for (int32_t i = 0; i < 40; ++i) {
        View->InsertImage(i);
        View->SetImageFileName(i, File(0x100 + i));
    }
    // A stopped load draws the placeholder for no entry (-2) and stores nothing.
    std::vector<int32_t> wrong;
    View->OnWrongImage = [&](vcl::TObject*, TIKBitmap*, int32_t idx, bool& handled) {
        wrong.push_back(idx);
        handled = true;
    };
    MViewGateOpen = false;
    MViewReads = 0;
    Paint();
    // Rows of 12 pixels in 200: entries 0 to 16 show and are asked for; five load at a time.
    EXPECT_TRUE(PumpUntil([&] { return MViewReads == 5; }));
    EXPECT_EQ(View->RunningLoadCount(), 5);
    EXPECT_EQ(View->QueuedLoadCount(), 12);
    // Entry 0 leaves the view: its load stops.
    View->SetViewY(12 * 20);
    Paint();
    EXPECT_TRUE(PumpUntil([&] { return wrong.size() == 5; }));
    EXPECT_EQ(wrong, std::vector<int32_t>(5, -2));
    EXPECT_FALSE(View->HasImage(0));
    // Back in view, it is asked for again and loads.
    MViewGateOpen = true;
    View->SetViewY(0);
    EXPECT_TRUE(PumpUntil([&] {
        Paint();
        return View->HasImage(0);
    }));
    EXPECT_EQ(StoredColour(0), 0x100);
    View->OnWrongImage = nullptr;
}

TEST_F(ImageKitMViewLoadTest, TheSelectedEntryLoadsAtOnce) {
    View->InsertImage(0);
    View->SetImageFileName(0, File(0x321));
    View->SetSelectedImage(0);
    EXPECT_TRUE(View->HasImage(0));
    EXPECT_EQ(View->RunningLoadCount(), 0);
    EXPECT_EQ(StoredColour(0), 0x321);
}

TEST_F(ImageKitMViewLoadTest, AnEntryWithAnIdAsksItsHandlerAtOnce) {
    vcl::TBitmap given;
    given.SetPixelFormat(vcl::pf24bit);
    given.SetSize(6, 3);
    given.GetCanvas()->GetBrush()->SetColor(0x00AA33);
    given.GetCanvas()->FillRect(vcl::TRect{0, 0, 6, 3});
    std::vector<int32_t> asked;
    View->OnImageIDRequest = [&](vcl::TObject*, int32_t id, vcl::TBitmap*& bitmap) {
        asked.push_back(id);
        bitmap = &given;
    };
    View->InsertImage(0);
    View->SetImageID(0, 42);
    View->SetImageFileName(0, File(7)); // the ID goes first
    EXPECT_FALSE(View->RequestLoad(0));  // loaded at once, never in the background
    Paint();
    EXPECT_EQ(asked, std::vector<int32_t>{42});
    EXPECT_EQ(View->GetStoredWidth(0), 6);
    EXPECT_EQ(StoredColour(0), 0x00AA33);
    EXPECT_EQ(View->RunningLoadCount(), 0);
}

TEST_F(ImageKitMViewLoadTest, AViewDestroyedWithLoadsRunningWaitsForThem) {
    for (int32_t i = 0; i < 8; ++i) {
        View->InsertImage(i);
        View->SetImageFileName(i, File(i));
    }
    MViewGateOpen = false;
    MViewReads = 0;
    Paint();
    EXPECT_TRUE(PumpUntil([&] { return MViewReads == 5; }));
    View->Free();
    View = nullptr;
}

TEST_F(ImageKitMViewLoadTest, RandomOrdersLoseNoRequestAndStoreNoImageInTheWrongEntry) {
    std::mt19937 random(76);
    int32_t nextId = 1;
    const auto idOf = [&](int32_t index) {
        const std::string name = std::filesystem::path(View->GetImageFileName(index)).stem().string();
        return std::atoi(name.c_str());
    };
    for (int32_t i = 0; i < 20; ++i) {
        View->InsertImage(i);
        View->SetImageFileName(i, File(nextId++));
    }
    View->SetGridWidth(-1);
    // Requests come from the steps, not from paints: the hidden form spends no time painting.
    Form->Hide();
    for (int step = 0; step < 10000; ++step) {
        const int32_t count = View->ImageCount();
        switch (random() % 5) {
        case 0:
            if (count < 60) {
                const int32_t at = int32_t(random() % uint32_t(count + 1));
                View->InsertImage(at);
                View->SetImageFileName(at, File(nextId++));
            }
            break;
        case 1:
            if (count > 5)
                View->DeleteImage(int32_t(random() % uint32_t(count)));
            break;
        case 2:
        case 3:
            if (count > 0)
                View->RequestLoad(int32_t(random() % uint32_t(count)));
            break;
        default:
            Pump();
            break;
        }
        // Whatever has been stored belongs to its entry.
        if (step % 500 == 0)
            for (int32_t i = 0; i < View->ImageCount(); ++i)
                if (View->HasImage(i)) {
                    ASSERT_EQ(StoredColour(i), idOf(i)) << "entry " << i << " at step " << step;
                }
    }
    // Every entry asked for once more loads: no request waits for a starter that sleeps.
    for (int32_t i = 0; i < View->ImageCount(); ++i)
        View->RequestLoad(i);
    EXPECT_TRUE(PumpUntil([&] {
        for (int32_t i = 0; i < View->ImageCount(); ++i)
            if (!View->HasImage(i) && !View->RequestLoad(i))
                return false;
        for (int32_t i = 0; i < View->ImageCount(); ++i)
            if (!View->HasImage(i))
                return false;
        return true;
    }));
    for (int32_t i = 0; i < View->ImageCount(); ++i)
        EXPECT_EQ(StoredColour(i), idOf(i)) << "entry " << i;
}

} // namespace
