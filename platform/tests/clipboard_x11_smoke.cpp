// The CLIPBOARD selection owner on a real (virtual) X display, pasted from by a
// client of the test's own on a separate Xlib connection: the targets it
// offers, the bytes of each (PNGs decoded by SDL_image and compared pixel by
// pixel), INCR transfers, new data after a change, and nothing served once
// another client owns the selection. Run by with_display.sh.

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/clipboard.h"
#include "platform/clipboard_x11.h"
#include "platform/message_queue.h"
#include "platform/native_backend.h"
#include "platform/png_writer.h"
#include "platform/raster.h"
#include "platform/tests/display_test_support.h"
#include "platform/tests/x11_paster.h"

namespace {

using namespace vxp;
using x11_paster::decode;
using x11_paster::Image;
using x11_paster::noise;
using x11_paster::Paster;

std::vector<std::string> names(const Paster& paster, const std::vector<long>& atoms) {
    std::vector<std::string> out;
    for (long a : atoms) out.push_back(paster.name(static_cast<Atom>(a)));
    std::sort(out.begin(), out.end());
    return out;
}

TEST(SelectionOwner, ServesEachTargetItOffers) {
    auto owner = X11SelectionOwner::connect();
    ASSERT_TRUE(owner);
    Paster paster;
    ASSERT_TRUE(paster.ok());
    const Image image = noise(7, 5, 1);
    const std::string png = encode_png_rgb(image.width, image.height, image.rgb);
    const std::string text = "caf\xc3\xa9 \xe2\x98\x83\nsecond line";
    ClipboardOffer offer;
    offer.text = text;
    offer.png = png;
    ASSERT_TRUE(owner->offer(offer));
    EXPECT_TRUE(owner->owns());
    EXPECT_EQ(paster.selection_owner(), owner->window());

    const Paster::Pasted targets = paster.paste("TARGETS");
    ASSERT_FALSE(targets.refused);
    EXPECT_EQ(targets.type, "ATOM");
    EXPECT_EQ(names(paster, targets.items),
              (std::vector<std::string>{"STRING", "TARGETS", "TIMESTAMP", "UTF8_STRING",
                                        "image/png", "text/plain;charset=utf-8"}));

    const Paster::Pasted stamp = paster.paste("TIMESTAMP");
    ASSERT_FALSE(stamp.refused);
    EXPECT_EQ(stamp.type, "INTEGER");
    ASSERT_EQ(stamp.items.size(), 1u);
    EXPECT_NE(stamp.items[0], 0);

    const Paster::Pasted picture = paster.paste("image/png");
    ASSERT_FALSE(picture.refused);
    EXPECT_EQ(picture.type, "image/png");
    EXPECT_EQ(picture.chunks, 0);
    EXPECT_EQ(picture.bytes, png);
    const Image back = decode(picture.bytes);
    EXPECT_EQ(back.width, image.width);
    EXPECT_EQ(back.height, image.height);
    EXPECT_EQ(back.rgb, image.rgb);

    const struct {
        const char* target;
        std::string bytes;
    } texts[] = {
        {"UTF8_STRING", text},
        {"text/plain;charset=utf-8", text},
        // Latin-1: the snowman has no place there.
        {"STRING", "caf\xe9 ?\nsecond line"},
    };
    for (const auto& t : texts) {
        SCOPED_TRACE(t.target);
        const Paster::Pasted got = paster.paste(t.target);
        ASSERT_FALSE(got.refused);
        EXPECT_EQ(got.type, t.target);
        EXPECT_EQ(got.format, 8);
        EXPECT_EQ(got.bytes, t.bytes);
    }
    // What is not offered is refused, with an answer.
    for (const char* target : {"image/bmp", "MULTIPLE", "text/html"}) {
        const Paster::Pasted got = paster.paste(target);
        EXPECT_TRUE(got.answered) << target;
        EXPECT_TRUE(got.refused) << target;
    }
}

TEST(SelectionOwner, LargeDataGoesByIncrInChunks) {
    auto owner = X11SelectionOwner::connect(nullptr, 4096);
    ASSERT_TRUE(owner);
    Paster paster;
    ASSERT_TRUE(paster.ok());
    // Noise does not compress: the PNG is about as large as its pixels.
    const Image image = noise(120, 80, 2);
    ClipboardOffer offer;
    offer.png = encode_png_rgb(image.width, image.height, image.rgb);
    ASSERT_GT(offer.png->size(), 4u * 4096);
    ASSERT_TRUE(owner->offer(offer));
    const Paster::Pasted picture = paster.paste("image/png");
    ASSERT_FALSE(picture.refused);
    EXPECT_EQ(picture.type, "image/png");
    EXPECT_EQ(picture.chunks, static_cast<int>((offer.png->size() + owner->chunk_size() - 1) /
                                               owner->chunk_size()));
    EXPECT_EQ(picture.bytes, *offer.png);
    EXPECT_EQ(decode(picture.bytes).rgb, image.rgb);
    // A small offer from the same owner comes in one piece.
    offer.png.reset();
    offer.text = "short";
    ASSERT_TRUE(owner->offer(offer));
    const Paster::Pasted text = paster.paste("UTF8_STRING");
    EXPECT_EQ(text.chunks, 0);
    EXPECT_EQ(text.bytes, "short");
}

TEST(SelectionOwner, APasteAfterAChangeGetsTheNewData) {
    auto owner = X11SelectionOwner::connect();
    ASSERT_TRUE(owner);
    Paster paster;
    ASSERT_TRUE(paster.ok());
    ClipboardOffer first;
    first.text = "first";
    ASSERT_TRUE(owner->offer(first));
    EXPECT_EQ(paster.paste("UTF8_STRING").bytes, "first");
    ClipboardOffer second;
    second.text = "second";
    ASSERT_TRUE(owner->offer(second));
    EXPECT_EQ(paster.paste("UTF8_STRING").bytes, "second");
    // A bitmap in place of the text: the text is no longer offered.
    const Image image = noise(3, 3, 3);
    ClipboardOffer picture;
    picture.png = encode_png_rgb(3, 3, image.rgb);
    ASSERT_TRUE(owner->offer(picture));
    EXPECT_TRUE(paster.paste("UTF8_STRING").refused);
    EXPECT_EQ(names(paster, paster.paste("TARGETS").items),
              (std::vector<std::string>{"TARGETS", "TIMESTAMP", "image/png"}));
    EXPECT_EQ(decode(paster.paste("image/png").bytes).rgb, image.rgb);
}

TEST(SelectionOwner, StopsServingWhenAnotherClientTakesTheSelection) {
    auto owner = X11SelectionOwner::connect();
    ASSERT_TRUE(owner);
    Paster paster;
    ASSERT_TRUE(paster.ok());
    ClipboardOffer offer;
    offer.text = "ours";
    ASSERT_TRUE(owner->offer(offer));
    ASSERT_FALSE(paster.paste("UTF8_STRING").refused);
    const long long served = owner->requests_served();

    paster.take_selection();
    ASSERT_TRUE(owner->wait_until_lost(std::chrono::milliseconds(display_test::deadline_ms)));
    EXPECT_FALSE(owner->owns());
    EXPECT_EQ(owner->current(), nullptr);
    // A request that still reaches the old owner's window is refused.
    for (const char* target : {"UTF8_STRING", "TARGETS"}) {
        const Paster::Pasted got = paster.ask_window(owner->window(), target);
        EXPECT_TRUE(got.answered) << target;
        EXPECT_TRUE(got.refused) << target;
    }
    EXPECT_EQ(owner->requests_served(), served);

    // Taking it back serves again.
    ASSERT_TRUE(owner->offer(offer));
    EXPECT_EQ(paster.paste("UTF8_STRING").bytes, "ours");
}

TEST(SelectionOwner, GivesTheSelectionUpWhenItEnds) {
    Paster paster;
    ASSERT_TRUE(paster.ok());
    {
        auto owner = X11SelectionOwner::connect();
        ASSERT_TRUE(owner);
        ClipboardOffer offer;
        offer.text = "going";
        ASSERT_TRUE(owner->offer(offer));
        EXPECT_EQ(paster.selection_owner(), owner->window());
    }
    EXPECT_EQ(paster.selection_owner(), static_cast<Window>(None));
    EXPECT_TRUE(paster.paste("UTF8_STRING").refused);
}

// ---- through the clipboard's own interface, with the SDL back end

class DisplayClipboard : public display_test::NativeDisplayTest {
protected:
    void SetUp() override {
        NativeDisplayTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(claim_gui_thread());
    }
};

TEST_F(DisplayClipboard, ABitmapAndATextArePastedByAnotherProgram) {
    Paster paster;
    ASSERT_TRUE(paster.ok());
    std::unique_ptr<Raster> raster = Raster::create(6, 4, 32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            raster->set_colour(pack_colour(raster->format(), static_cast<std::uint8_t>(40 * x),
                                           static_cast<std::uint8_t>(60 * y), 200));
            raster->pixel(x, y);
        }
    ASSERT_TRUE(open_clipboard());
    ASSERT_TRUE(empty_clipboard());
    ASSERT_TRUE(set_clipboard_bitmap(*raster));
    ASSERT_TRUE(close_clipboard());
    EXPECT_TRUE(clipboard_has_bitmap());
    // Only a bitmap: no text to read.
    EXPECT_FALSE(clipboard_has_text());

    const Paster::Pasted picture = paster.paste("image/png");
    ASSERT_FALSE(picture.refused);
    const Image back = decode(picture.bytes);
    EXPECT_EQ(back.width, 6);
    EXPECT_EQ(back.height, 4);
    EXPECT_EQ(back.rgb, clipboard_bitmap_from_raster(*raster).rgb);
    EXPECT_TRUE(paster.paste("UTF8_STRING").refused);

    // A text beside it, then emptied: each replaces what it should.
    ASSERT_TRUE(open_clipboard());
    ASSERT_TRUE(set_clipboard_text("one\r\ntwo", 9));
    ASSERT_TRUE(close_clipboard());
    EXPECT_EQ(paster.paste("UTF8_STRING").bytes, "one\ntwo");
    EXPECT_FALSE(paster.paste("image/png").refused);
    ASSERT_TRUE(open_clipboard());
    ASSERT_TRUE(empty_clipboard());
    ASSERT_TRUE(close_clipboard());
    EXPECT_TRUE(paster.paste("image/png").refused);
    EXPECT_TRUE(paster.paste("UTF8_STRING").refused);
    EXPECT_FALSE(clipboard_has_bitmap());
}

TEST_F(DisplayClipboard, AnotherOwnerTakesTheBitmapAway) {
    Paster paster;
    ASSERT_TRUE(paster.ok());
    std::unique_ptr<Raster> raster = Raster::create(2, 2, 16);
    ASSERT_TRUE(open_clipboard());
    ASSERT_TRUE(set_clipboard_bitmap(*raster));
    ASSERT_TRUE(close_clipboard());
    ASSERT_TRUE(clipboard_has_bitmap());
    paster.take_selection();
    // A round trip: the server has made the change.
    ASSERT_EQ(paster.selection_owner(), paster.window());
    // Seen at once, whether or not the owner's thread has read its clear yet.
    EXPECT_FALSE(clipboard_has_bitmap());
    ClipboardBitmap back;
    EXPECT_FALSE(get_clipboard_bitmap(back));
}

}  // namespace
