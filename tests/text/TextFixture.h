// A world for the font tests: a fake GDI text measurer (every character
// measures the same, scaled by the font's pixel height if asked), a
// text-out hook that records where glyphs go, 96 dots per inch and a
// recording device that remembers the states at each draw.
#pragma once

#include "platform/portable/test_access.h"
#include "platform/testing/RecordingDevice.h"
#include "text/CTextureFont.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace text_tests {

using platform::testing::RecordingDevice;

// Keeps a copy of the device's states at each DrawPrimitive.
class SnapshotDevice : public RecordingDevice {
public:
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override
    {
        statesAtDraw.push_back(state);
        return RecordingDevice::DrawPrimitive(type, startVertex, primitiveCount);
    }
    std::vector<platform::testing::DeviceState> statesAtDraw;
};

struct GlyphOut {
    int x;
    int y;
    char ch;
};

class TextFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        namespace seams = platform::seams;
        // Text is drawn inside a frame's scene; outside one the device refuses draws.
        device.inScene = true;
        seams::SetDeviceCaps([](HDC, int index) { return index == LOGPIXELSY ? 96 : 0; });
        seams::SetCreateFontHook([this](int height, int weight, DWORD italic, LPCSTR face) {
            fontHeights.push_back(height);
            fontWeights.push_back(weight);
            fontItalics.push_back(italic);
            fontFaces.emplace_back(face);
            pixelHeight = height < 0 ? -height : height;
            return !failCreateFont;
        });
        seams::SetTextExtent([this](HDC, LPCSTR text, int length, SIZE* size) -> BOOL {
            if (length != 1 || failExtentAt == text[0]) return FALSE;
            *size = measure(static_cast<unsigned char>(text[0]), pixelHeight);
            return TRUE;
        });
        seams::SetTextOut([this](HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length,
                                 const INT* dx) -> BOOL {
            EXPECT_EQ(options, static_cast<UINT>(ETO_OPAQUE));
            EXPECT_EQ(rect, nullptr);
            EXPECT_EQ(length, 1u);
            EXPECT_EQ(dx, nullptr);
            glyphsOut.push_back({x, y, text[0]});
            if (onTextOut) return onTextOut(dc);
            return TRUE;
        });
    }

    void TearDown() override
    {
        namespace seams = platform::seams;
        seams::SetDeviceCaps({});
        seams::SetCreateFontHook({});
        seams::SetTextExtent({});
        seams::SetTextOut({});
    }

    // Every character cx by cy pixels whatever the font.
    void MeasureAll(LONG cx, LONG cy)
    {
        measure = [cx, cy](unsigned char, int) { return SIZE{cx, cy}; };
    }

    // Builds a font whose every glyph is 10 x 20: margin 6, a 256 atlas.
    void BuildUniformFont(CTextureFont& font)
    {
        MeasureAll(10, 20);
        ASSERT_EQ(font.BuildAtlas(&device), S_OK);
        ASSERT_EQ(font.CreateBatchResources(), S_OK);
        device.ClearLog();
    }

    SnapshotDevice device;
    std::function<SIZE(unsigned char ch, int pixelHeight)> measure = [](unsigned char, int) { return SIZE{10, 20}; };
    std::function<BOOL(HDC)> onTextOut;
    bool failCreateFont = false;
    int failExtentAt = -1;
    int pixelHeight = 0;
    std::vector<int> fontHeights;
    std::vector<int> fontWeights;
    std::vector<DWORD> fontItalics;
    std::vector<std::string> fontFaces;
    std::vector<GlyphOut> glyphsOut;
};

}  // namespace text_tests
