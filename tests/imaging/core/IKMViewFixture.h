// A form on the headless screen holding one multi-image view without border or bars (250 x 200), for the
// multi-image view tests, and small helpers for their images.
#pragma once

#include "imaging/core/IKBitmap.h"
#include "imaging/core/ImageKitMView.h"
#include "tests/imaging/core/IKViewFixture.h"
#include "platform/backend/headless/HeadlessScreen.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Forms.h"
#include "platform/win/kernel/Kernel.h"
#include "platform/win/user/Input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace iktest {

using imaging::TIKBitmap;
using imaging::TImageKitMView;
using win::MouseAction;

// A solid 24-bit image; colour has red in the low byte.
inline std::unique_ptr<TIKBitmap> MViewSolid(int32_t w, int32_t h, int32_t color) {
    auto b = std::make_unique<TIKBitmap>();
    b->Allocate(w, h, imaging::ikbf24Bit);
    b->Fill(color);
    return b;
}

// A pixel of a 24-bit bitmap as a colour with red in the low byte.
inline int32_t MViewPixel(vcl::TBitmap& b, int32_t x, int32_t y) {
    const uint8_t* p = static_cast<const uint8_t*>(b.ScanLine(y)) + 3 * x;
    return p[2] | p[1] << 8 | p[0] << 16;
}

class MViewFixture : public FormFixture {
protected:
    void SetUp() override {
        FormFixture::SetUp();
        View = new TImageKitMView(Form);
        View->SetParent(Form);
        View->SetBorderStyle(vcl::bsNone);
        View->SetScrollBars(vcl::ssNone);
        View->SetBounds(0, 0, 250, 200);
        Form->Show();
        Pump();
    }
    void TearDown() override {
        FormFixture::TearDown();
        win::ResetInputState();
    }
    void AddImages(int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            View->InsertImage(View->ImageCount());
            View->SetImageBitmap(View->ImageCount() - 1, MViewSolid(8, 8, 0x10 * i).get());
        }
    }
    void Mouse(MouseAction action, int32_t x, int32_t y, int wheel = 0) {
        FScreen.InjectMouse(action, View->ClientToScreen({x, y}), wheel);
        Pump();
    }
    void Click(int32_t x, int32_t y) {
        Mouse(MouseAction::LeftDown, x, y);
        Mouse(MouseAction::LeftUp, x, y);
    }
    void Key(int vk, bool down) {
        FScreen.InjectKey(vk, down);
        Pump();
    }
    void Press(int vk) {
        Key(vk, true);
        Key(vk, false);
    }
    // The client point in the middle of an entry's cell.
    win::TPoint CellMiddle(int32_t index) {
        return {View->ImageX(index) - View->GetViewX() + View->GetThumbWidth() / 2,
                View->ImageY(index) - View->GetViewY() + View->GetThumbHeight() / 2};
    }
    std::vector<int32_t> MultiSelection() {
        std::vector<int32_t> list;
        for (int32_t i = 0; i < View->MultiSelectedCount(); ++i)
            list.push_back(View->MultiSelectedImage(i));
        std::sort(list.begin(), list.end());
        return list;
    }
    // A scratch folder of the test's own.
    std::filesystem::path Scratch() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        auto dir = std::filesystem::temp_directory_path() /
                   ("ikmview-" + std::to_string(::getpid()) + "-" + info->name());
        std::filesystem::create_directories(dir);
        FScratch = dir;
        return dir;
    }

    TImageKitMView* View = nullptr;
    std::filesystem::path FScratch;

public:
    ~MViewFixture() override {
        if (!FScratch.empty())
            std::filesystem::remove_all(FScratch);
    }
};

} // namespace iktest
