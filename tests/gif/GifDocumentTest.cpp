/*
 * Builds documents in memory through the shared helpers (AddFrame, GifBuilder, LoadBytes,
 * SaveBytes) and checks how TGifDocument and TGifFrame keep their geometry, colour tables, limits
 * and copies consistent. The document's handlers (OnIssue, OnChange, OnProgress, OnPlayStart) are
 * how the tests see its reports, changes and progress. The process-wide limits GifMaxFramePixels
 * and GifMaxDocumentPixels are lowered for a single test and then restored, so each test leaves
 * them as it found them.
 */
#include "GifTestUtil.h"
#include "platform/vcl/Bitmap.h"
#include "platform/vcl/Picture.h"
#include "platform/vcl/Scope.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <unistd.h>

using namespace gif;
using namespace giftest;

namespace {

// Collects every message the document reports through OnIssue. The handler captures this, so the
// log must stay where it is, neither copied nor moved, for as long as the document can still
// report.
struct IssueLog {
    std::vector<std::string> Messages;
    void Attach(TGifDocument& doc) {
        doc.OnIssue = [this](vcl::TObject*, int32_t, const std::string& m) { Messages.push_back(m); };
    }
};

TEST(GifDocument, NewDocumentHasTheDefaults) {
    TGifDocument doc;
    EXPECT_TRUE(doc.GetEmpty());
    EXPECT_EQ(doc.GetWidth(), 0);
    EXPECT_EQ(doc.GetHeight(), 0);
    // The default paint options are compared as their raw bit set, so adding or dropping any
    // default option changes this value.
    EXPECT_EQ(doc.GetPaintOptions().ToBits(), 0x060Fu);
    EXPECT_EQ(doc.GetReductionMethod(), rdWebSafe216);
    EXPECT_EQ(doc.GetQuantizeBits(), 8);
    EXPECT_EQ(doc.GetDitherMethod(), dtClosestColor);
    EXPECT_EQ(doc.GetEncoderKind(), ekLzw);
    EXPECT_EQ(doc.GetPainterPriority(), 3);
    EXPECT_EQ(doc.GetPlaySpeed(), 100);
    EXPECT_EQ(doc.GetPlaybackBackground(), GifColorNone);
    EXPECT_EQ(doc.ClassName(), "TGifDocument");
}

TEST(GifDocument, FrameGeometryReallocatesOnlyWhenTheSizeChanges) {
    TGifDocument doc;
    TGifFrame* frame = AddFrame(doc, 2, 2, {1, 2, 3, 4});
    // Setting a value the descriptor already has, or calling ChangeGeometry with the same size,
    // must keep the existing pixels.
    frame->SetDescriptorValue(TGifFrame::dvLeft, 0);
    frame->ChangeGeometry(0, 0, 2, 2);
    EXPECT_EQ(FramePixels(frame), (Bytes{1, 2, 3, 4}));
    // A new width reallocates the buffer to 3 x 2 = 6 pixels, all zero, and the old contents are
    // lost.
    frame->SetDescriptorValue(TGifFrame::dvWidth, 3);
    EXPECT_EQ(frame->GetPixelCount(), 6);
    EXPECT_EQ(FramePixels(frame), Bytes(6, 0));
    EXPECT_EQ(frame->DescriptorValue(TGifFrame::dvWidth), 3);
    // A descriptor index with no matching field reads as 0 instead of throwing.
    EXPECT_EQ(frame->DescriptorValue(9), 0);
    EXPECT_EQ(frame->FrameRect(), (vcl::TRect{0, 0, 3, 2}));
}

TEST(GifDocument, FramesGrowTheScreen) {
    TGifDocument doc;
    IssueLog log;
    log.Attach(doc);
    // A 10 x 5 frame at (2, 3) reaches 12 x 8, and the screen grows to fit it without any report.
    AddFrame(doc, 10, 5, {}, 2, 3);
    EXPECT_EQ(doc.GetWidth(), 12);
    EXPECT_EQ(doc.GetHeight(), 8);
    EXPECT_TRUE(log.Messages.empty());
    // This frame reaches x = 20, so the width grows from 12 to 20 and the document reports both
    // messages; the height stays 8.
    AddFrame(doc, 20, 2, {}, 0, 0);
    EXPECT_EQ(doc.GetWidth(), 20);
    EXPECT_EQ(log.Messages, (std::vector<std::string>{"Image width too small for contained frames",
                                                      "Image exceeds Logical Screen size"}));
}

TEST(GifDocument, ScreenSizeCannotCutFrames) {
    TGifDocument doc;
    AddFrame(doc, 10, 10, {}, 5, 0);
    // The frame spans x = 5 to 15, so any width below 15 is refused and the width is left as it
    // was.
    EXPECT_THROW(doc.SetWidth(14), EGifError);
    EXPECT_EQ(doc.GetWidth(), 15);
    EXPECT_THROW(doc.SetHeight(9), EGifError);
    // 70000 does not fit the descriptor's 16-bit width field and is refused.
    EXPECT_THROW(doc.SetWidth(70000), EGifError);
    int changes = 0;
    doc.OnChange = [&](vcl::TObject*) { ++changes; };
    doc.SetWidth(40);
    // Setting the same width a second time fires no change event, so the count stays at 1.
    doc.SetWidth(40);
    EXPECT_EQ(doc.GetWidth(), 40);
    EXPECT_EQ(changes, 1);
}

TEST(GifDocument, PixelAccessChecksCoordinates) {
    TGifDocument doc;
    TGifFrame* frame = AddFrame(doc, 3, 2, {0, 1, 2, 3, 4, 5});
    // Pixels are stored row by row: (2, 1) in a 3-wide frame is index 1 * 3 + 2 = 5.
    EXPECT_EQ(frame->PixelAt(2, 1), 5);
    EXPECT_EQ(frame->RowAddress(1)[0], 3);
    for (auto [x, y] : std::vector<std::pair<int, int>>{{-1, 0}, {3, 0}, {0, -1}, {0, 2}})
        EXPECT_THROW(frame->PixelAt(x, y), EGifError) << x << "," << y;
    // A descriptor changed behind the buffer's back is caught, not read beyond the buffer.
    for (int i = 0; i < 8; ++i)
        doc.GlobalColorMap()->AppendColor(i);
    // Widening the descriptor without a new buffer would place row 1 at offset 30, past the 6-byte
    // buffer; both row access and saving must detect this.
    frame->Descriptor().Width = 30;
    EXPECT_THROW(frame->RowAddress(1), EGifError);
    try {
        SaveBytes(doc);
        FAIL();
    } catch (const EGifError& e) {
        EXPECT_STREQ(e.what(), "Invalid image dimensions");
    }
    // The real width is put back before the document is destroyed.
    frame->Descriptor().Width = 3;
    // A frame constructed for the document but never given a size has no pixels, and EnsurePixels
    // refuses to create a buffer for it.
    TGifFrame empty(&doc);
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_THROW(empty.EnsurePixels(), EGifError);
}

TEST(GifDocument, HugeFramesAreRefusedBeforeAllocating) {
    TGifDocument doc;
    TGifFrame* frame = AddFrame(doc, 1, 1, {});
    int64_t saved = GifMaxFramePixels;
    // With the limit at 1000, a 1000 x 2 frame (2000 pixels) must be refused before its buffer is
    // allocated; the saved value is put back afterwards.
    GifMaxFramePixels = 1000;
    EXPECT_THROW(frame->ChangeGeometry(0, 0, 1000, 2), EGifError);
    GifMaxFramePixels = saved;
}

TEST(GifDocument, AppendFrameTakesFramesAndRefusesOtherObjects) {
    TGifDocument doc;
    auto* frame = new TGifFrame(&doc);
    // AppendFrame returns the new frame's index in the list.
    EXPECT_EQ(doc.AppendFrame(frame), 0);
    EXPECT_EQ(doc.Frame(0), frame);
    TGifColorMap notAPicture;
    try {
        // Only pictures are accepted as frames; a colour map is refused with the document's own
        // message.
        doc.AppendFrame(&notAPicture);
        FAIL();
    } catch (const EGifError& e) {
        EXPECT_STREQ(e.what(), "Object type not supported for operation");
    }
    // Freeing a frame takes it out of the list.
    delete frame;
    EXPECT_EQ(doc.FrameCount(), 0);
}

TEST(GifDocument, FramesBeyondTheDocumentBudgetAreRefusedAndTheDocumentStaysAsItWas) {
    // Frames added to a document, not only those read, count against GifMaxDocumentPixels.
    vcl::TSetForScope<int64_t> budget(GifMaxDocumentPixels, 1000);
    TGifDocument doc;
    AddFrame(doc, 20, 20, {});
    EXPECT_EQ(doc.FramePixels(), 400);
    // The frame names the document as its owner but is never appended, so the unique_ptr owns it
    // and frees it.
    auto frame = std::make_unique<TGifFrame>(&doc);
    frame->ChangeGeometry(0, 0, 30, 30);
    vcl::TBitmap bitmap;
    bitmap.SetPixelFormat(vcl::pf8bit);
    bitmap.SetSize(30, 30);
    // A 30 x 30 frame or bitmap (900 pixels) would bring the total to 1300, over the budget of
    // 1000. Both are refused, and the count and total stay as they were.
    for (vcl::TPersistent* item : {static_cast<vcl::TPersistent*>(frame.get()), static_cast<vcl::TPersistent*>(&bitmap)}) {
        try {
            doc.AppendFrame(item);
            ADD_FAILURE() << "a frame past the budget was appended";
        } catch (const EGifError& e) {
            EXPECT_STREQ(e.what(), "Image is too large");
        }
        EXPECT_EQ(doc.FrameCount(), 1);
        EXPECT_EQ(doc.FramePixels(), 400);
    }
    // 400 + 601 = 1001, one pixel over the budget.
    EXPECT_THROW(doc.CheckRoomForPixels(601), EGifError);
    // What fits, to the last pixel, is appended.
    bitmap.SetSize(20, 30);
    EXPECT_EQ(doc.AppendFrame(&bitmap), 1);
    EXPECT_EQ(doc.FramePixels(), 1000);
    EXPECT_NO_THROW(doc.CheckRoomForPixels(0));
    EXPECT_THROW(doc.CheckRoomForPixels(1), EGifError);
}

TEST(GifDocument, AssignCopiesFramesAndDropsHandlers) {
    auto source = std::make_unique<TGifDocument>();
    source->GlobalColorMap()->AppendColor(0x0000FF);
    source->GlobalColorMap()->AppendColor(0x00FF00);
    TGifFrame* frame = AddFrame(*source, 2, 1, {1, 0});
    auto* comment = new TGifCommentExtension(frame);
    comment->Lines().Add("hello");
    frame->GetExtensionList()->AppendItem(comment);
    auto* gce = new TGifGraphicControlExtension(frame);
    frame->GetExtensionList()->AppendItem(gce);
    gce->SetTransparentFlag(true);
    gce->SetTransparentIndex(1);
    // A trailing frame that holds only a comment is copied with its comment.
    TGifFrame* tail = new TGifFrame(source.get());
    source->AppendFrame(tail);
    auto* tailComment = new TGifCommentExtension(tail);
    tailComment->Lines().Add("bye");
    tail->GetExtensionList()->AppendItem(tailComment);
    int played = 0;
    source->OnPlayStart = [&](vcl::TObject*) { ++played; };
    source->OnIssue = [](vcl::TObject*, int32_t, const std::string&) {};
    // These settings are changed on the source only, to show that Assign does not carry them over.
    source->SetQuantizeBits(4);
    source->SetEncoderKind(ekRunLength);

    TGifDocument copy;
    copy.OnIssue = [](vcl::TObject*, int32_t, const std::string&) {};
    std::vector<std::string> progress;
    source->OnProgress = [&](vcl::TObject*, vcl::TProgressStage, uint8_t, bool, const vcl::TRect&,
                             const std::string& m) { progress.push_back(m); };
    // Assign reports its progress through the source's OnProgress. It clears OnIssue and
    // OnProgress on the copy, even the copy's own OnIssue, but takes over OnPlayStart.
    copy.Assign(source.get());
    EXPECT_FALSE(copy.OnIssue);
    EXPECT_FALSE(copy.OnProgress);
    EXPECT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), "Copying...");
    ASSERT_TRUE(copy.OnPlayStart);
    copy.OnPlayStart(nullptr);
    EXPECT_EQ(played, 1);
    // The copy keeps its own defaults for quantize bits and encoder, not the source's 4 and
    // run-length.
    EXPECT_EQ(copy.GetQuantizeBits(), 8);
    EXPECT_EQ(copy.GetEncoderKind(), ekLzw);

    // Freeing the source first shows that the copy owns its frames, tables and extensions and
    // shares none of them with the source.
    source.reset();
    ASSERT_EQ(copy.FrameCount(), 2);
    TGifFrame* c = copy.Frame(0);
    EXPECT_EQ(FramePixels(c), (Bytes{1, 0}));
    EXPECT_EQ(copy.GlobalColorMap()->GetEntryCount(), 2);
    ASSERT_EQ(c->GetExtensionList()->ItemCount(), 2);
    EXPECT_EQ(static_cast<TGifCommentExtension*>(c->GetExtensionList()->ExtensionAt(0))->Lines().GetText(),
              "hello\n");
    ASSERT_NE(c->GetControlExtension(), nullptr);
    EXPECT_TRUE(c->GetTransparentFrame());
    EXPECT_EQ(c->GetControlExtension()->GetTransparentIndex(), 1);
    EXPECT_EQ(copy.Frame(1)->GetExtensionList()->ItemCount(), 1);
}

// A copy loses nothing the document holds: saved with the same encoder it gives the source's bytes, from a
// file with every block the reader keeps (aspect ratio, sorted tables, background, interlace, loop, plain
// text, application and comment blocks, a comment after the last image), and it takes the transparency flag.
TEST(GifDocument, ACopySavesTheSourcesBytes) {
    GifBuilder g;
    // Screen flags per the GIF format: global table present (0x80), colour resolution bits (0x10),
    // sorted (0x08), and size field 1, giving 2^(1+1) = 4 entries. Then background index 2 and
    // aspect ratio byte 49.
    g.Text("GIF89a").LE16(4).LE16(3).Add({0x80 | 0x08 | 0x10 | 1, 2, 49});
    for (int i = 0; i < 4; ++i)
        g.Add({i * 60, 255 - i * 60, i * 20});
    // Netscape looping block: a sub-block of 3 bytes, ID 1, and a little-endian loop count of 5.
    g.Add({0x21, 0xFF, 11}).Text("NETSCAPE2.0").Add({3, 1, 5, 0, 0});
    // An application block under another identifier, which the reader has to keep as it is.
    g.Add({0x21, 0xFF, 11}).Text("LOOMWICK1.0").SubBlocks({1, 2, 3});
    g.Add({0x21, 0xFE}).SubBlocks({'a', 'b'});
    // An interlaced (0x40) 4 x 3 image that uses the global table, with LZW minimum code size 2.
    g.Gce(0x09, 7, 1).Descriptor(0, 0, 4, 3, 0x40).Add({2}).SubBlocks(ReferenceLzw(Bytes(12, 3), 2));
    // A plain text block: grid at (0, 0), 4 x 3 in size, cells of 4 x 3, foreground index 1,
    // background 0, text "hi".
    g.Add({0x21, 0x01, 12}).LE16(0).LE16(0).LE16(4).LE16(3).Add({4, 3, 1, 0}).SubBlocks({'h', 'i'});
    // A 2 x 2 image with an interlaced, sorted local table of size field 0, that is two entries
    // (six bytes).
    g.Gce(0x04, 9, 0).Descriptor(1, 1, 2, 2, 0x80 | 0x20 | 0x40).Add({0, 0, 0, 9, 9, 9});
    g.Add({2}).SubBlocks(ReferenceLzw({0, 1, 1, 0}, 2));
    // A comment after the last image, then the trailer.
    g.Add({0x21, 0xFE}).SubBlocks({'e', 'n', 'd'}).Trailer();
    for (TGifEncoderKind encoder : {ekLzw, ekRunLength}) {
        auto source = LoadBytes(g.b);
        ASSERT_TRUE(source->Issues.empty());
        // Assign does not copy the encoder, so the source and the copy are both set to the same
        // one before their saved bytes are compared.
        source->Doc->SetEncoderKind(encoder);
        source->Doc->SetTransparent(true);
        TGifDocument copy;
        copy.SetEncoderKind(encoder);
        copy.Assign(source->Doc.get());
        // The expected bytes are taken before the source is freed, so the copy is saved with the
        // source already gone.
        const Bytes want = SaveBytes(*source->Doc);
        source.reset();
        EXPECT_EQ(SaveBytes(copy), want) << int(encoder);
        EXPECT_TRUE(copy.GetTransparent());
    }
}

TEST(GifDocument, QuantizeBitsMustLieIn3To8) {
    TGifDocument doc;
    for (int bits : {2, 9, 0, -1})
        EXPECT_THROW(doc.SetQuantizeBits(bits), EGifError) << bits;
    for (int bits : {3, 8}) {
        doc.SetQuantizeBits(bits);
        EXPECT_EQ(doc.GetQuantizeBits(), bits);
    }
}

// With one frame and no global table, ResetRendering moves the frame's local table into the global
// one, and the frame then uses the global table.
TEST(GifDocument, ResetRenderingMovesALoneFramesTableToTheGlobalOne) {
    TGifDocument doc;
    TGifFrame* frame = AddFrame(doc, 1, 1, {0});
    frame->GetLocalColorMap()->AppendColor(0x123456);
    doc.ResetRendering();
    EXPECT_EQ(frame->GetLocalColorMap()->GetEntryCount(), 0);
    ASSERT_EQ(doc.GlobalColorMap()->GetEntryCount(), 1);
    EXPECT_EQ(doc.GlobalColorMap()->EntryColor(0), 0x123456);
    EXPECT_EQ(frame->EffectiveColorMap(), doc.GlobalColorMap());
}

// Readers show the screen that a frame leaves uncovered see-through in a file without a global table, in the
// background colour in one with a table unless the first frame is transparent: the lone frame moving its
// table there becomes transparent in an entry it does not show, in a control block made for it. A frame that
// shows every entry of a full table keeps it.
TEST(GifDocument, ALoneFrameLeavingTheScreenUncoveredMovesItsTableTransparent) {
    struct Case {
        const char* What;
        int Entries;      // in the frame's table
        int Shown;        // the frame shows entries 0 .. Shown - 1
        int Transparent;  // its transparent index afterwards, -1 when the table stays
    };
    // With 4 entries and only entry 0 shown, index 3 becomes transparent. If all 4 are shown, a
    // fifth entry (index 4) is appended. A 256-entry table has no room for another entry, so it
    // stays local.
    for (const Case& c : {Case{"an entry not shown", 4, 1, 3}, Case{"every entry shown: one appended", 4, 4, 4},
                          Case{"a full table shown whole", 256, 256, -1}}) {
        SCOPED_TRACE(c.What);
        TGifDocument doc;
        Bytes pixels(256);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = uint8_t(int(i) % c.Shown);
        // Placed at x = 1 on a 17-wide screen, the frame leaves column 0 uncovered.
        TGifFrame* frame = AddFrame(doc, 16, 16, pixels, 1, 0);
        doc.GetHeader()->ScreenDescriptor().Width = 17;
        doc.GetHeader()->ScreenDescriptor().Height = 16;
        for (int i = 0; i < c.Entries; ++i)
            frame->GetLocalColorMap()->AppendColor(i * 0x010101);
        doc.ResetRendering();
        if (c.Transparent < 0) {
            EXPECT_EQ(doc.GlobalColorMap()->GetEntryCount(), 0);
            EXPECT_EQ(frame->GetLocalColorMap()->GetEntryCount(), c.Entries);
            EXPECT_EQ(frame->GetControlExtension(), nullptr);
            continue;
        }
        EXPECT_EQ(frame->GetLocalColorMap()->GetEntryCount(), 0);
        EXPECT_GT(doc.GlobalColorMap()->GetEntryCount(), c.Transparent);
        ASSERT_NE(frame->GetControlExtension(), nullptr);
        EXPECT_TRUE(frame->GetTransparentFrame());
        EXPECT_EQ(frame->GetControlExtension()->GetTransparentIndex(), c.Transparent);
        // The control block made for the frame means that, once saved and read back, the document
        // needs the version with extensions (2).
        EXPECT_EQ(LoadBytes(SaveBytes(doc))->Doc->RequiredVersion(), 2);
    }
}

TEST(GifDocument, VersionsAndColorResolution) {
    TGifDocument doc;
    EXPECT_EQ(doc.RequiredVersion(), 0);
    TGifFrame* frame = AddFrame(doc, 1, 1, {0});
    // An empty document needs version 0, a document with a frame needs 1, and one with any
    // extension needs 2.
    EXPECT_EQ(doc.RequiredVersion(), 1);
    for (int i = 0; i < 5; ++i)
        frame->GetLocalColorMap()->AppendColor(i);
    doc.GlobalColorMap()->AppendColor(0);
    // Five local entries need 3 bits per pixel.
    EXPECT_EQ(doc.MaxBitsPerPixel(), 3);
    EXPECT_EQ(doc.MaxColorResolution(), 2);
    frame->GetExtensionList()->AppendItem(new TGifCommentExtension(frame));
    EXPECT_EQ(doc.RequiredVersion(), 2);
}

TEST(GifDocument, BackgroundIndexIsCheckedAgainstTheGlobalTable) {
    TGifDocument doc;
    IssueLog log;
    log.Attach(doc);
    // While the global table is empty, any index is accepted as it is.
    doc.GetHeader()->SetBackgroundIndex(7); // empty table: anything goes
    EXPECT_EQ(doc.GetHeader()->ScreenDescriptor().BackgroundIndex, 7);
    // Each colour is appended to the global table, so blue ends up at index 1.
    doc.GetHeader()->SetBackgroundByColor(0x00FF00);
    doc.GetHeader()->SetBackgroundByColor(0x0000FF);
    EXPECT_EQ(doc.GetHeader()->ScreenDescriptor().BackgroundIndex, 1);
    EXPECT_EQ(doc.ScreenBackgroundColor(), 0x0000FF);
    // Index 2 is past the two-entry table, so it is set to 0 and reported once.
    doc.GetHeader()->SetBackgroundIndex(2);
    EXPECT_EQ(doc.GetHeader()->ScreenDescriptor().BackgroundIndex, 0);
    EXPECT_EQ(log.Messages, std::vector<std::string>{"Invalid color index"});
}

TEST(GifDocument, SaveToFileKeepsTheOldFileWhenWritingFails) {
    auto path =
        std::filesystem::temp_directory_path() / ("loomwick-gif-safe-" + std::to_string(::getpid()) + ".gif");
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fputs("old contents", f);
        std::fclose(f);
    }
    TGifDocument doc;
    TGifFrame* frame = AddFrame(doc, 2, 1, {0, 5});
    frame->GetLocalColorMap()->AppendColor(0);
    frame->GetLocalColorMap()->AppendColor(1);
    // A descriptor changed without a new pixel buffer cannot be written.
    frame->Descriptor().Width = 3;
    try {
        doc.SaveToFile(path.string());
        FAIL();
    } catch (const EGifError& e) {
        EXPECT_STREQ(e.what(), "Invalid image dimensions");
    }
    vcl::TMemoryStream back;
    back.LoadFromFile(path.string());
    EXPECT_EQ(std::string(static_cast<const char*>(back.Memory()), size_t(back.GetSize())), "old contents");
    // A good save replaces it and reads back.
    frame->Descriptor().Width = 2;
    // Changes pixel 5 to 1, an index the two-entry local table holds, so the saved image reads
    // back as {0, 1}.
    frame->RowAddress(0)[1] = 1;
    doc.SaveToFile(path.string());
    TGifDocument loaded;
    loaded.LoadFromFile(path.string());
    ASSERT_EQ(loaded.FrameCount(), 1);
    EXPECT_EQ(FramePixels(loaded.Frame(0)), (Bytes{0, 1}));
    std::filesystem::remove(path);
}

} // namespace

namespace {

TEST(GifDocument, PicturesOpenGifFilesAsDocuments) {
    // The GIF extension is matched regardless of case, and the picture created for it is a
    // TGifDocument.
    std::unique_ptr<vcl::TGraphic> graphic = vcl::TPicture::CreateForFileName("Anim.GIF");
    EXPECT_NE(dynamic_cast<TGifDocument*>(graphic.get()), nullptr);
    EXPECT_NE(vcl::TPicture::GraphicFilter().find("GIF Image"), std::string::npos);
}

TEST(GifDocument, LoadAndSaveReportProgress) {
    TGifDocument doc;
    doc.GlobalColorMap()->AppendColor(0);
    doc.GlobalColorMap()->AppendColor(1);
    AddFrame(doc, 2, 1, {1, 0});
    AddFrame(doc, 2, 1, {0, 1});
    std::vector<std::pair<vcl::TProgressStage, int>> stages;
    std::vector<std::string> texts;
    auto record = [&](vcl::TObject*, vcl::TProgressStage stage, uint8_t percent, bool, const vcl::TRect&,
                      const std::string& text) {
        stages.emplace_back(stage, percent);
        texts.push_back(text);
    };
    doc.OnProgress = record;
    Bytes bytes = SaveBytes(doc);
    using S = std::vector<std::pair<vcl::TProgressStage, int>>;
    // Saving two frames reports 50 % after the first, 100 % after the second, and then the end.
    EXPECT_EQ(stages,
              (S{{vcl::psStarting, 0}, {vcl::psRunning, 50}, {vcl::psRunning, 100}, {vcl::psEnding, 100}}));
    EXPECT_EQ(texts.front(), "Saving...");
    stages.clear();
    texts.clear();
    TGifDocument loaded;
    loaded.OnProgress = record;
    vcl::TReadOnlyMemoryStream stream(bytes.data(), int64_t(bytes.size()));
    loaded.LoadFromStream(&stream);
    ASSERT_EQ(stages.size(), 4u);
    EXPECT_EQ(stages.front(), std::make_pair(vcl::psStarting, 0));
    EXPECT_EQ(stages.back(), std::make_pair(vcl::psEnding, 100));
    EXPECT_EQ(texts.back(), "Loading...");
    // A failed load ends at 0 %.
    Bytes bad = {'G', 'I', 'F'};
    vcl::TReadOnlyMemoryStream badStream(bad.data(), int64_t(bad.size()));
    EXPECT_THROW(loaded.LoadFromStream(&badStream), EGifError);
    EXPECT_EQ(stages.back(), std::make_pair(vcl::psEnding, 0));
}

} // namespace
