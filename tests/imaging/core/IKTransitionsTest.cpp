// The transition engine on a view of the headless screen, on a manual clock and a seeded random source:
// progress from the clock, the frame shown, the end of a transition, every effect at three progress values
// against a model written from the effect table, the random boxes' grid, and the guards (a duration of 0, a
// resize, the picture edges that rounding reaches past).
#include "imaging/core/IKTransitions.h"

#include "imaging/core/ImageKitView.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/SysUtils.h"
#include "tests/imaging/core/IKViewFixture.h"

#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

using namespace imaging;

namespace {

// One pixel in the byte order of a 24-bit scan line: blue, green, red. The ordering exists only so
// that pixels can be kept in a std::set of the pixels allowed at a stretched spot.
struct TTransPx {
    uint8_t B = 0, G = 0, R = 0;
    bool operator==(const TTransPx&) const = default;
    bool operator<(const TTransPx& o) const { return std::tie(B, G, R) < std::tie(o.B, o.G, o.R); }
};
using TTransPic = std::vector<TTransPx>;

// The effect table, pixel by pixel, for pictures s and t of w x h and the background bg.
class TTransModel {
public:
    // F starts as w * h zero pixels. S is the source picture and T the target, both row-major and
    // w * h long.
    TTransModel(int32_t w, int32_t h, TTransPic s, TTransPic t, TTransPx bg)
        : W(w), H(h), S(std::move(s)), T(std::move(t)), Bg(bg), F(size_t(w * h)) {}

    int32_t W, H;
    TTransPic S, T;
    TTransPx Bg;
    TTransPic F;             // the frame
    // Filled only by effects 29 and 30. The test then accepts any pixel of the stretched picture
    // there instead of one exact value.
    std::vector<bool> Loose; // pixels a stretch wrote: any pixel of the stretched picture will do
    // Random draws already made per row (effect 25) or in all (effect 26). Each Compose makes only
    // the draws that bring the total up to n, so the same model must be composed at rising
    // progress.
    int32_t Done = 0;

    // Row-major index with no bounds check; Put is the clipped form.
    TTransPx& At(int32_t x, int32_t y) { return F[size_t(y * W + x)]; }
    const TTransPx& Of(const TTransPic& pic, int32_t x, int32_t y) const { return pic[size_t(y * W + x)]; }
    void Put(int32_t x, int32_t y, const TTransPx& px) {
        if (x >= 0 && y >= 0 && x < W && y < H)
            At(x, y) = px;
    }
    // Pixel (fx, fy) of pic to (x, y), when both lie in the picture.
    void CopyPx(const TTransPic& pic, int32_t x, int32_t y, int32_t fx, int32_t fy) {
        // A source pixel outside the picture leaves the destination as it was. So a block shifted
        // past an edge only overwrites the part it covers.
        if (fx >= 0 && fy >= 0 && fx < W && fy < H)
            Put(x, y, Of(pic, fx, fy));
    }
    // Copies a w x h block of pic from (fx, fy) to (x, y), clipped on both sides pixel by pixel.
    void Rect(const TTransPic& pic, int32_t x, int32_t y, int32_t w, int32_t h, int32_t fx, int32_t fy) {
        for (int32_t r = 0; r < h; ++r)
            for (int32_t c = 0; c < w; ++c)
                CopyPx(pic, x + c, y + r, fx + c, fy + r);
    }
    // Weights are out of 1024 and the sum is truncated by the shift. For example, red 60 and 220
    // at 512 each give (30720 + 112640) >> 10 = 140.
    static TTransPx Mix(const TTransPx& a, int32_t wa, const TTransPx& b, int32_t wb) {
        return {uint8_t((a.B * wa + b.B * wb) >> 10), uint8_t((a.G * wa + b.G * wb) >> 10),
                uint8_t((a.R * wa + b.R * wb) >> 10)};
    }
    void Each(const std::function<TTransPx(int32_t, int32_t)>& f) {
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x)
                At(x, y) = f(x, y);
    }
    // A pure red line (R 255) drawn over the frame. At full progress it falls at x = W and Put
    // drops it.
    void Column(int32_t x) {
        for (int32_t y = 0; y < H; ++y)
            Put(x, y, {0, 0, 255});
    }
    void Row(int32_t y) {
        for (int32_t x = 0; x < W; ++x)
            Put(x, y, {0, 0, 255});
    }
    static int32_t Rnd(double v) { return int32_t(vcl::Round(v)); }

    // e is the effect number, p the progress from 0 to 1024, and d what is left of it. F carries
    // over between calls, so the wipes, slides and random effects build on the frame of the
    // previous progress value. The first call must be at p = 0, which resets those effects to the
    // source.
    void Compose(int e, int32_t p) {
        Loose.assign(size_t(W * H), false);
        const int32_t d = 1024 - p;
        if (p == 0 && ((e >= 5 && e <= 16) || e == 25 || e == 26 || e == 27 || e == 29))
            F = S;
        switch (e) {
        case 1: Each([&](int32_t x, int32_t y) { return Mix(Of(S, x, y), d, Of(T, x, y), p); }); break;
        case 2: Each([&](int32_t x, int32_t y) { return Mix(Bg, p, Of(S, x, y), d); }); break;
        case 3: Each([&](int32_t x, int32_t y) { return Mix(Bg, d, Of(T, x, y), p); }); break;
        // The fade is out to the background over the first half, then in from it over the second.
        // At 512 this is Compose(3, 0), which is exactly Bg.
        case 4: p < 512 ? Compose(2, 2 * p) : Compose(3, 2 * p - 1024); break;
        case 5: case 6:
            // The left (p * W) >> 10 columns become the target, for example 4 of 8 at 512.
            Rect(T, 0, 0, (p * W) >> 10, H, 0, 0);
            if (e == 6) Column((p * W) >> 10);
            break;
        case 7: case 8: {
            // The target strip ends at the right edge. For W = 3 at 512 the start rounds to 2 and
            // the width to 2, so CopyPx drops the column at x = 3.
            const int32_t x = Rnd(W * (1024.0 - p) / 1024);
            Rect(T, x, 0, Rnd(p * double(W) / 1024), H, x, 0);
            if (e == 8) Column(x);
            break;
        }
        case 9: case 10:
            // The top rows of the target, rounded rather than shifted.
            Rect(T, 0, 0, W, Rnd(p * double(H) / 1024), 0, 0);
            if (e == 10) Row(Rnd(p * double(H) / 1024));
            break;
        case 11: case 12: {
            // The bottom strip, built as in the right-to-left case.
            const int32_t y = Rnd(H * (1024.0 - p) / 1024);
            Rect(T, 0, y, W, Rnd(p * double(H) / 1024), 0, y);
            if (e == 12) Row(y);
            break;
        }
        case 13: case 14: case 15: case 16: {
            // The target slides in whole from a corner offset by the remaining fraction. The signs
            // choose the corner (13 negative on both axes, 14 on y only, 15 on x only, 16 on
            // neither). The uncovered part keeps the source from p = 0.
            const int32_t ox = (d * W) >> 10, oy = (d * H) >> 10;
            Rect(T, e == 13 || e == 15 ? -ox : ox, e == 13 || e == 14 ? -oy : oy, W, H, 0, 0);
            break;
        }
        case 17: case 18: case 19: case 20: {
            // The first c columns come from the incoming or outgoing picture and the rest are
            // shifted by c. For 17 and 18, c grows with p; for 19 and 20 it shrinks with d. For W
            // = 8 at 512, c is 4 either way.
            const int32_t c = e <= 18 ? (p * W) >> 10 : (d * W) >> 10;
            Each([&](int32_t x, int32_t y) {
                if (e == 17) return x < c ? Of(T, W - c + x, y) : Of(S, x - c, y);
                if (e == 18) return x < c ? Of(T, x, y) : Of(S, x - c, y);
                if (e == 19) return x < c ? Of(S, W - c + x, y) : Of(T, x - c, y);
                return x < c ? Of(S, x, y) : Of(T, x - c, y);
            });
            break;
        }
        case 21: case 22: case 23: case 24: {
            // The same split as the horizontal pushes, over rows with H.
            const int32_t c = e <= 22 ? (p * H) >> 10 : (H * d) >> 10;
            Each([&](int32_t x, int32_t y) {
                if (e == 21) return y < c ? Of(T, x, H - c + y) : Of(S, x, y - c);
                if (e == 22) return y < c ? Of(T, x, y) : Of(S, x, y - c);
                if (e == 23) return y < c ? Of(S, x, H - c + y) : Of(T, x, y - c);
                return y < c ? Of(S, x, H - c + y) : Of(T, x, y);
            });
            break;
        }
        case 25:
            if (p > 0) {
                // Draws per row so far, for example Rnd(512 * 8 * (512 / 180.0) / 1024) =
                // Rnd(11.38) = 11. The draws go row by row so that they consume the seeded source
                // in the order the test expects of the engine.
                const int32_t n = Rnd(p * double(W) * (p / 180.0) / 1024);
                for (int32_t y = 0; y < H; ++y)
                    for (int32_t i = 0; i < n - Done; ++i) {
                        const int32_t x = vcl::Random(W);
                        At(x, y) = Of(T, x, y);
                    }
                Done = n;
            }
            break;
        case 26:
            if (p > 0) {
                // (W * H) / 64 is integer division. The x draw precedes the y draw, and & ~7 snaps
                // each box corner down to the eight-pixel grid.
                const int32_t n = Rnd(p * double((W * H) / 64) * (p / 180.0) / 1024);
                for (int32_t i = 0; i < n - Done; ++i) {
                    const int32_t x = vcl::Random(W) & ~7;
                    const int32_t y = vcl::Random(H) & ~7;
                    Rect(T, x, y, 8, 8, x, y);
                }
                Done = n;
            }
            break;
        default: { // 27 .. 30
            // 27 and 29 grow a centred box of the target over the source, using p. 28 and 30
            // shrink a box of the source over the target, using d. For W = 8 at 512 the box is x =
            // 4 - 2 = 2 and w = 4.
            const bool grow = e == 27 || e == 29;
            const int32_t q = grow ? p : d;
            const int32_t x = W / 2 - ((q * (W / 2)) >> 10), y = H / 2 - ((q * (H / 2)) >> 10);
            const int32_t w = (q * W) >> 10, h = (q * H) >> 10;
            if (!grow)
                F = T;
            if (e == 27 || e == 28) {
                Rect(grow ? T : S, x, y, w, h, x, y);
            } else if (w == W && h == H) {
                // A stretch at full size is the picture itself, with no loose pixels.
                F = grow ? T : S;
            } else {
                // A partial stretch is not modelled exactly; its box is only marked as loose.
                for (int32_t r = 0; r < h; ++r)
                    for (int32_t c = 0; c < w; ++c)
                        Loose[size_t((y + r) * W + x + c)] = true;
            }
        }
        }
    }
};

class IKTransitionsTest : public iktest::ViewFixture {
protected:
    // The clock moves only through FClock.Advance, so progress is set by the test. 0x336699 has
    // red 0x99 in the low byte, which is the model's background {0x33, 0x66, 0x99}.
    void SetUp() override {
        ViewFixture::SetUp();
        FClock.SetAutoAdvance(false);
        View->SetBorderStyle(vcl::bsNone);
        View->SetScrollBars(vcl::ssNone);
        View->SetBackground(0x336699);
        SizeView(8, 4);
    }
    void TearDown() override {
        // Restores the default random source so that the seeded one does not reach later tests.
        vcl::SetRandomSource({});
        ViewFixture::TearDown();
    }
    // The client size equals the bounds only because SetUp removed the border and scroll bars.
    void SizeView(int32_t w, int32_t h) {
        View->SetBounds(0, 0, w, h);
        Pump();
        ASSERT_EQ(View->GetClientWidth(), w);
        ASSERT_EQ(View->GetClientHeight(), h);
    }
    TIKTransitionEffects* Engine() { return View->GetTransitionEffects(); }
    // Red 60 in the source and 220 in the target tells which picture a pixel came from, and x and
    // y vary blue and green.
    static TTransPic Picture(int32_t w, int32_t h, bool target) {
        TTransPic pic;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                pic.push_back(target ? TTransPx{uint8_t(200 - 10 * x), uint8_t(100 + 20 * y), 220}
                                     : TTransPx{uint8_t(10 + 20 * x), uint8_t(5 + 30 * y), 60});
        return pic;
    }
    static std::unique_ptr<vcl::TBitmap> Bitmap(const TTransPic& pic, int32_t w, int32_t h) {
        auto b = std::make_unique<vcl::TBitmap>();
        b->SetPixelFormat(vcl::pf24bit);
        b->SetSize(w, h);
        for (int32_t y = 0; y < h; ++y) {
            auto* row = static_cast<uint8_t*>(b->ScanLine(y));
            for (int32_t x = 0; x < w; ++x) {
                const TTransPx& p = pic[size_t(y * w + x)];
                row[3 * x] = p.B;
                row[3 * x + 1] = p.G;
                row[3 * x + 2] = p.R;
            }
        }
        return b;
    }
    TTransPx FramePx(int32_t x, int32_t y) {
        const auto* p = static_cast<const uint8_t*>(Engine()->GetFrame()->ScanLine(y)) + 3 * x;
        return {p[0], p[1], p[2]};
    }
    // ScreenPixel has red in the low byte and blue in bits 16 to 23.
    TTransPx ScreenPx(int32_t x, int32_t y) {
        const win::TPoint s = View->ClientToScreen({x, y});
        const uint32_t c = uint32_t(FScreen.ScreenPixel(s.X, s.Y));
        return {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
    }
    void StartWith(TIKTransitionType effect, int32_t duration, int32_t w, int32_t h) {
        auto s = Bitmap(Picture(w, h, false), w, h), t = Bitmap(Picture(w, h, true), w, h);
        Engine()->Start(effect, duration, s.get(), t.get());
    }
};

TEST_F(IKTransitionsTest, ProgressFollowsTheClockAndTheLastTickEnds) {
    LoadGradient(8, 4);
    StartWith(ikttCrossDissolve, 1024, 8, 4);
    EXPECT_TRUE(Engine()->GetRunning());
    EXPECT_EQ(View->PaintLockCount(), 1);
    EXPECT_TRUE(Engine()->GetTimer()->GetEnabled());
    FClock.Advance(512);
    // The first step shows progress 0 and reads the advanced clock for the next step.
    Engine()->Step(); // the frame at 0; the clock gives 512 for the next
    EXPECT_EQ(Engine()->GetProgress(), 512);
    Engine()->Step();
    const TTransPx s = Picture(8, 4, false)[1 * 8 + 3], t = Picture(8, 4, true)[1 * 8 + 3];
    const TTransPx half = TTransModel::Mix(s, 512, t, 512);
    EXPECT_EQ(FramePx(3, 1), half);
    EXPECT_EQ(ScreenPx(3, 1), half);
    EXPECT_EQ(Engine()->GetFrameCount(), 2);

    // The tick past the duration stops, unlocks painting, and with UpdateWhenDone shows the view again.
    Engine()->SetUpdateWhenDone(true);
    // 512 + 528 = 1040 is past the duration of 1024, so this tick ends the transition.
    FClock.Advance(528);
    Engine()->Step();
    EXPECT_FALSE(Engine()->GetRunning());
    EXPECT_EQ(Engine()->GetProgress(), 1024);
    EXPECT_EQ(View->PaintLockCount(), 0);
    EXPECT_FALSE(Engine()->GetTimer()->GetEnabled());
    EXPECT_EQ(Engine()->GetFrame()->GetWidth(), 1);
    Pump();
    EXPECT_EQ(ScreenPx(3, 1), (TTransPx{3, 1, 100}));
}

TEST_F(IKTransitionsTest, TheTimerDrivesTheSteps) {
    StartWith(ikttFadeIn, 100, 8, 4);
    FClock.Advance(112);
    Pump();
    EXPECT_GE(Engine()->GetFrameCount(), 1);
    EXPECT_FALSE(Engine()->GetRunning());
}

TEST_F(IKTransitionsTest, EveryEffectAgainstTheTable) {
    // 3 x 3: at 512 the right-left and down-up wipes round to a start of 2 and a size of 2, one past the
    // picture.
    for (const auto& [w, h] : {std::pair{8, 4}, std::pair{3, 3}}) {
        SizeView(w, h);
        for (int e = 1; e < IKTransitionCount; ++e) {
            // A fresh model per effect, so F, Loose and Done do not leak between effects.
            TTransModel model(w, h, Picture(w, h, false), Picture(w, h, true), {0x33, 0x66, 0x99});
            std::vector<TTransPic> expected;
            std::vector<std::vector<bool>> loose;
            // The same seed is set before the model and before the engine, so both make the same
            // random draws for effects 25 and 26.
            vcl::SetRandomSource(vcl::SeededRandomSource(7));
            // Rising progress is required, because the model carries its frame and draw count
            // forward.
            for (const int32_t p : {0, 512, 1024}) {
                model.Compose(e, p);
                expected.push_back(model.F);
                loose.push_back(model.Loose);
            }
            vcl::SetRandomSource(vcl::SeededRandomSource(7));
            StartWith(TIKTransitionType(e), 1000, w, h);
            const std::set<TTransPx> targetPixels(model.T.begin(), model.T.end());
            const std::set<TTransPx> sourcePixels(model.S.begin(), model.S.end());
            int i = 0;
            for (const int32_t p : {0, 512, 1024}) {
                // Composing directly at a given progress bypasses the clock and the timer.
                Engine()->Compose(TIKTransitionType(e), p);
                for (int32_t y = 0; y < h; ++y)
                    for (int32_t x = 0; x < w; ++x) {
                        const TTransPx got = FramePx(x, y);
                        if (loose[size_t(i)][size_t(y * w + x)])
                            EXPECT_TRUE((e == 29 ? targetPixels : sourcePixels).count(got))
                                << "effect " << e << " p " << p << " at " << x << "," << y;
                        else
                            EXPECT_EQ(got, expected[size_t(i)][size_t(y * w + x)])
                                << "effect " << e << " p " << p << " at " << x << "," << y;
                    }
                ++i;
            }
            Engine()->Stop();
        }
    }
}

// In the model, 512 is the switch point where the fade-in starts from pure background.
TEST_F(IKTransitionsTest, FadeOutInShowsTheBackgroundHalfWay) {
    StartWith(ikttFadeOutIn, 1000, 8, 4);
    Engine()->Compose(ikttFadeOutIn, 512);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 8; ++x)
            EXPECT_EQ(FramePx(x, y), (TTransPx{0x33, 0x66, 0x99}));
}

TEST_F(IKTransitionsTest, RandomBoxesLieOnTheEightPixelGrid) {
    SizeView(64, 48);
    vcl::SetRandomSource(vcl::SeededRandomSource(11));
    StartWith(ikttRandomBoxes, 1000, 64, 48);
    const TTransPic source = Picture(64, 48, false), target = Picture(64, 48, true);
    Engine()->Compose(ikttRandomBoxes, 1024);
    // 1024 * (64 * 48 div 64) * (1024 / 180) / 1024 rounds to 273 boxes.
    EXPECT_EQ(Engine()->GetRandomDone(), 273);
    // Replays the engine's draws, x before y, to find which grid cells were boxed.
    vcl::SetRandomSource(vcl::SeededRandomSource(11));
    std::set<std::pair<int32_t, int32_t>> corners;
    for (int i = 0; i < 273; ++i) {
        const int32_t x = vcl::Random(64);
        const int32_t y = vcl::Random(48);
        corners.insert({x & ~7, y & ~7});
    }
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 64; ++x) {
            const bool boxed = corners.count({x & ~7, y & ~7}) > 0;
            EXPECT_EQ(FramePx(x, y), (boxed ? target : source)[size_t(y * 64 + x)]) << x << "," << y;
        }
}

TEST_F(IKTransitionsTest, GuardsOfTheEngine) {
    // A duration of 0 ends at the first tick, fully progressed.
    StartWith(ikttCrossDissolve, 0, 8, 4);
    Engine()->Step();
    EXPECT_FALSE(Engine()->GetRunning());
    EXPECT_EQ(Engine()->GetProgress(), 1024);
    EXPECT_EQ(View->PaintLockCount(), 0);
    // ikttNone starts nothing (and so locks nothing).
    StartWith(ikttNone, 1000, 8, 4);
    EXPECT_FALSE(Engine()->GetRunning());
    EXPECT_EQ(View->PaintLockCount(), 0);
    // A resize of the view stops a running transition.
    StartWith(ikttLeftRight1, 1000, 8, 4);
    ASSERT_TRUE(Engine()->GetRunning());
    View->SetBounds(0, 0, 10, 6);
    EXPECT_FALSE(Engine()->GetRunning());
    EXPECT_EQ(View->PaintLockCount(), 0);
    // The view keeps the effect and duration meant for it.
    EXPECT_EQ(View->GetTransitionEffect(), ikttNone);
    EXPECT_EQ(View->GetTransitionDuration(), 1000);
}

} // namespace
