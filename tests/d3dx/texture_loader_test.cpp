// D3DXCreateTextureFromFileA against a recording device, with BMP files
// written by the tests themselves.
#include "bmp_writer.h"
#include "platform/d3dx.h"
#include "platform/testing/RecordingDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

namespace {

using platform::testing::RecordingDevice;
using platform::testing::RecordingTexture;

// Hands out textures whose rows are further apart than their width, and can
// make their LockRect fail.
class PaddedDevice : public RecordingDevice {
public:
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** texture, HANDLE* sharedHandle) override
    {
        const HRESULT result = RecordingDevice::CreateTexture(width, height, levels, usage, format, pool, texture,
                                                              sharedHandle);
        if (SUCCEEDED(result)) {
            RecordingTexture& created = *textures.back();
            created.pitch += kPadding;
            created.bytes.assign(static_cast<size_t>(created.pitch) * height, kFill);
            created.lockFails = lockFails;
        }
        return result;
    }
    static constexpr INT kPadding = 12;
    static constexpr uint8_t kFill = 0xCD;
    bool lockFails = false;
};

class TextureLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/texture_loader_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const std::string path = dir_ + "/" + name;
        EXPECT_TRUE(bmp::WriteFile(path, bytes));
        return path;
    }
    // Texels of level 0 as ARGB values, top row first.
    static std::vector<uint32_t> Texels(const RecordingTexture& texture)
    {
        std::vector<uint32_t> texels;
        for (UINT y = 0; y < texture.height; ++y) {
            for (UINT x = 0; x < texture.width; ++x) {
                uint32_t texel;
                std::memcpy(&texel, texture.bytes.data() + y * texture.pitch + x * 4, 4);
                texels.push_back(texel);
            }
        }
        return texels;
    }

    std::string dir_;
};

struct LoadCase {
    const char* name;
    bmp::Image image;
    D3DFORMAT format;
    UINT width;
    UINT height;
    std::vector<uint32_t> texels;  // top row first
};

std::vector<LoadCase> LoadCases()
{
    std::vector<LoadCase> cases;
    {
        bmp::Image image;  // bottom row first, each row padded from 9 to 12 bytes
        image.width = 3;
        image.height = 2;
        image.pixels = {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0, 0, 0,
                        0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x80, 0x80, 0x80, 0, 0, 0};
        // Three texels stretched to four: the middle two take a third and
        // two thirds of their neighbours.
        cases.push_back(
            {"24-bit bottom-up",
             image,
             D3DFMT_X8R8G8B8,
             4,
             2,
             {0xFFFFFFFF, 0xFF555555, 0xFF2B2B2B, 0xFF808080, 0xFFFF0000, 0xFF55AA00, 0xFF00AA55, 0xFF0000FF}});
    }
    {
        bmp::Image image;  // the fourth byte of a plain 32-bit pixel is not alpha
        image.width = 2;
        image.height = -2;
        image.bitCount = 32;
        image.pixels = {0x01, 0x02, 0x03, 0x12, 0x04, 0x05, 0x06, 0x12, 0x07, 0x08, 0x09, 0x00, 0x0A, 0x0B, 0x0C, 0x12};
        cases.push_back(
            {"32-bit top-down", image, D3DFMT_X8R8G8B8, 2, 2, {0xFF030201, 0xFF060504, 0xFF090807, 0xFF0C0B0A}});
    }
    {
        bmp::Image image;  // V5 header declaring an alpha mask
        image.width = 2;
        image.height = -1;
        image.bitCount = 32;
        image.compression = 3;
        image.infoSize = 124;
        image.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
        image.pixels = {0x01, 0x02, 0x03, 0x80, 0x04, 0x05, 0x06, 0x00};
        cases.push_back({"32-bit V5 with alpha", image, D3DFMT_A8R8G8B8, 2, 1, {0x80030201, 0x00060504}});
    }
    {
        // Declared alpha that is zero everywhere stays zero: only a plain
        // 32-bit file's fourth byte is taken for unused.
        bmp::Image image;
        image.width = 2;
        image.height = 1;
        image.bitCount = 32;
        image.compression = 3;
        image.infoSize = 108;
        image.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
        image.pixels = {0x01, 0x02, 0x03, 0x00, 0x04, 0x05, 0x06, 0x00};
        cases.push_back({"32-bit V4 with all alpha zero", image, D3DFMT_A8R8G8B8, 2, 1, {0x00030201, 0x00060504}});
    }
    {
        bmp::Image image;  // the old core header: 16-bit sizes, rows padded from 6 to 8 bytes
        image.width = 2;
        image.height = 2;
        image.infoSize = 12;
        image.pixels = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0, 0, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0, 0};
        cases.push_back(
            {"24-bit core header", image, D3DFMT_X8R8G8B8, 2, 2, {0xFF090807, 0xFF0C0B0A, 0xFF030201, 0xFF060504}});
    }
    {
        bmp::Image image;
        image.width = 2;
        image.height = 1;
        image.bitCount = 8;
        image.palette = {0x00112233, 0x00AABBCC};
        image.pixels = {1, 0, 0, 0};
        cases.push_back({"8-bit palette", image, D3DFMT_X8R8G8B8, 2, 1, {0xFFAABBCC, 0xFF112233}});
    }
    {
        bmp::Image image;
        image.width = 3;
        image.height = 1;
        image.bitCount = 4;
        image.palette = {0x00000000, 0x0000FF00};
        image.pixels = {0x10, 0x10, 0, 0};
        cases.push_back(
            {"4-bit palette", image, D3DFMT_X8R8G8B8, 4, 1, {0xFF00FF00, 0xFF005500, 0xFF005500, 0xFF00FF00}});
    }
    {
        bmp::Image image;  // a header declaring all 16 colours, two stored, only those two used
        image.width = 3;
        image.height = 1;
        image.bitCount = 4;
        image.palette = {0x00000000, 0x0000FF00};
        image.coloursUsed = 0;
        image.pixels = {0x10, 0x10, 0, 0};
        cases.push_back(
            {"4-bit short palette", image, D3DFMT_X8R8G8B8, 4, 1, {0xFF00FF00, 0xFF005500, 0xFF005500, 0xFF00FF00}});
    }
    {
        bmp::Image image;  // a top-down palette image
        image.width = 1;
        image.height = -2;
        image.bitCount = 8;
        image.palette = {0x00000000, 0x00FFFFFF};
        image.pixels = {1, 0, 0, 0, 0, 0, 0, 0};
        cases.push_back({"8-bit top-down", image, D3DFMT_X8R8G8B8, 1, 2, {0xFFFFFFFF, 0xFF000000}});
    }
    {
        bmp::Image image;  // nine pixels: a row crossing a byte boundary
        image.width = 9;
        image.height = 1;
        image.bitCount = 1;
        image.palette = {0x00000000, 0x00FFFFFF};
        image.pixels = {0x80, 0x80, 0, 0};
        // Stretched to 16: the end texels keep their white, their
        // neighbours take 7/9 of it (198), the rest is black.
        std::vector<uint32_t> texels(16, 0xFF000000);
        texels[0] = texels[15] = 0xFFFFFFFF;
        texels[1] = texels[14] = 0xFFC6C6C6;
        cases.push_back({"1-bit", image, D3DFMT_X8R8G8B8, 16, 1, texels});
    }
    {
        bmp::Image image;  // 5-6-5 bit fields after a bare header: green's six bits scale to 8
        image.width = 2;
        image.height = 1;
        image.bitCount = 16;
        image.compression = 3;
        image.masks = {0xF800, 0x07E0, 0x001F, 0};
        image.pixels = {0xE0, 0x07, 0x20, 0x00};
        cases.push_back({"16-bit 5-6-5", image, D3DFMT_X8R8G8B8, 2, 1, {0xFF00FF00, 0xFF000400}});
    }
    {
        bmp::Image image;  // 5-5-5: full red
        image.width = 1;
        image.height = 1;
        image.bitCount = 16;
        image.pixels = {0x00, 0x7C, 0, 0};
        cases.push_back({"16-bit", image, D3DFMT_X8R8G8B8, 1, 1, {0xFFFF0000}});
    }
    {
        bmp::Image image;  // three rows, top-down, stretched to four
        image.width = 1;
        image.height = -3;
        image.pixels = {0x00, 0x00, 0xFF, 0, 0x00, 0xFF, 0x00, 0, 0xFF, 0x00, 0x00, 0};
        cases.push_back(
            {"24-bit three rows", image, D3DFMT_X8R8G8B8, 1, 4, {0xFFFF0000, 0xFF55AA00, 0xFF00AA55, 0xFF0000FF}});
    }
    return cases;
}

// The log's names of the two formats the loader makes.
std::string FormatName(D3DFORMAT format)
{
    switch (format) {
    case D3DFMT_A8R8G8B8: return "D3DFMT_A8R8G8B8";
    case D3DFMT_X8R8G8B8: return "D3DFMT_X8R8G8B8";
    default: ADD_FAILURE() << "no name for format " << format; return "?";
    }
}

// The calls that make a width x height texture with its whole mip chain.
std::vector<std::string> ChainLog(UINT width, UINT height, D3DFORMAT format)
{
    UINT levels = 1;
    for (UINT w = width, h = height; w > 1 || h > 1; w = std::max(1u, w / 2), h = std::max(1u, h / 2)) ++levels;
    std::vector<std::string> log = {"CreateTexture(" + std::to_string(width) + ", " + std::to_string(height) + ", " +
                                    std::to_string(levels) + ", 0, " + FormatName(format) + ", D3DPOOL_MANAGED)"};
    for (UINT level = 0; level < levels; ++level) {
        log.push_back("tex1.LockRect(" + std::to_string(level) + ", 0)");
        log.push_back("tex1.UnlockRect(" + std::to_string(level) + ")");
    }
    return log;
}

TEST_F(TextureLoaderTest, DecodesEachBmpVariantIntoAManagedTexture)
{
    for (const LoadCase& c : LoadCases()) {
        SCOPED_TRACE(c.name);
        const std::string path = Write("image.bmp", bmp::Encode(c.image));
        PaddedDevice device;
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(D3DXCreateTextureFromFileA(&device, path.c_str(), &texture), S_OK);
        ASSERT_EQ(device.textures.size(), 1u);
        const RecordingTexture& created = *device.textures[0];
        EXPECT_EQ(texture, &created);
        EXPECT_EQ(device.log, ChainLog(c.width, c.height, c.format));
        EXPECT_FALSE(created.locked);
        EXPECT_EQ(Texels(created), c.texels);
        // The padding at the end of every row is left alone.
        for (UINT y = 0; y < created.height; ++y) {
            for (INT i = 0; i < PaddedDevice::kPadding; ++i) {
                EXPECT_EQ(created.bytes[y * created.pitch + created.width * 4 + i], PaddedDevice::kFill);
            }
        }
    }
}

// Each lower level is the rounded average of the texels it covers above:
// 2 x 2 of them, or 2 x 1 where a side is down to one texel.
TEST_F(TextureLoaderTest, EachMipLevelIsTheBoxAverageOfTheOneAbove)
{
    struct ChainCase {
        const char* name;
        int32_t width;
        int32_t height;                            // top-down either way
        std::vector<uint32_t> texels;              // ARGB, top row first
        std::vector<std::vector<uint32_t>> lower;  // levels 1 and on
    };
    const ChainCase cases[] = {
        {"4 x 2",
         4,
         2,
         {0xFF000000, 0xFF040000, 0x00080000, 0x000C0000, 0xFF010000, 0xFE030000, 0x00090000, 0x010B0000},
         {{0xFF020000, 0x000A0000}, {0x80060000}}},
        {"1 x 4", 1, 4, {0x10000010, 0x20000020, 0x30000031, 0x40000040}, {{0x18000018, 0x38000039}, {0x28000029}}},
    };
    for (const ChainCase& c : cases) {
        SCOPED_TRACE(c.name);
        bmp::Image image;  // V5 with an alpha mask: A8R8G8B8, every channel kept
        image.width = c.width;
        image.height = -c.height;
        image.bitCount = 32;
        image.compression = 3;
        image.infoSize = 124;
        image.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
        for (uint32_t texel : c.texels) {
            for (int shift = 0; shift < 32; shift += 8) image.pixels.push_back(static_cast<uint8_t>(texel >> shift));
        }
        const std::string path = Write("chain.bmp", bmp::Encode(image));
        RecordingDevice device;
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(D3DXCreateTextureFromFileA(&device, path.c_str(), &texture), S_OK);
        EXPECT_EQ(device.log, ChainLog(c.width, c.height, D3DFMT_A8R8G8B8));
        const RecordingTexture& created = *device.textures[0];
        EXPECT_EQ(Texels(created), c.texels);
        ASSERT_EQ(created.lowerLevels.size(), c.lower.size());
        for (size_t level = 0; level < c.lower.size(); ++level) {
            const RecordingTexture::Level& lower = created.lowerLevels[level];
            std::vector<uint32_t> texels(lower.bytes.size() / 4);
            std::memcpy(texels.data(), lower.bytes.data(), lower.bytes.size());
            EXPECT_EQ(texels, c.lower[level]) << "level " << level + 1;
        }
    }
}

// The texture is larger than the file: the size limit holds for it.
TEST_F(TextureLoaderTest, ASizeThatRoundsUpPastTheLimitIsRefused)
{
    bmp::Image image;  // 8193 x 4097 becomes 16384 x 8192, twice the texels allowed
    image.width = 8193;
    image.height = 4097;
    image.bitCount = 1;
    image.palette = {0, 0x00FFFFFF};
    image.pixels.assign(size_t{(8193 + 31) / 32 * 4} * 4097, 0);
    const std::string path = Write("rounds.bmp", bmp::Encode(image));
    RecordingDevice device;
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(D3DXCreateTextureFromFileA(&device, path.c_str(), &texture), D3DXERR_INVALIDDATA);
    EXPECT_EQ(texture, nullptr);
    EXPECT_TRUE(device.textures.empty());
}

TEST_F(TextureLoaderTest, BackslashesInThePathSeparateDirectories)
{
    std::filesystem::create_directory(dir_ + "/Resource");
    bmp::Image image;
    image.width = 1;
    image.height = 1;
    image.pixels = {0x10, 0x20, 0x30, 0};
    Write("Resource/particle.bmp", bmp::Encode(image));
    RecordingDevice device;
    IDirect3DTexture9* texture = nullptr;
    const std::string path = dir_ + "\\Resource\\particle.bmp";
    EXPECT_EQ(D3DXCreateTextureFromFileA(&device, path.c_str(), &texture), S_OK);
    EXPECT_NE(texture, nullptr);
}

TEST_F(TextureLoaderTest, BadFilesFailBeforeATextureIsMade)
{
    bmp::Image good;
    good.width = 3;
    good.height = 2;
    good.pixels.assign(24, 0x40);
    std::vector<uint8_t> truncated = bmp::Encode(good);
    truncated.resize(truncated.size() - 5);
    std::vector<uint8_t> badInfoSize = bmp::Encode(good);
    badInfoSize[14] = 7;
    const auto sized = [](int32_t width, int32_t height) {
        bmp::Image image;
        image.width = width;
        image.height = height;
        image.pixels.assign(16, 0);  // far too little for the claimed size
        return bmp::Encode(image);
    };
    bmp::Image runLength;  // stops in the middle of its first row, with no end marker
    runLength.width = 4;
    runLength.height = 2;
    runLength.bitCount = 8;
    runLength.compression = 1;
    runLength.palette = {0, 0x00FFFFFF};
    runLength.pixels = {3, 1};
    bmp::Image outsidePalette;  // index 2 of a two-colour palette
    outsidePalette.width = 1;
    outsidePalette.height = 1;
    outsidePalette.bitCount = 8;
    outsidePalette.palette = {0, 0x00FFFFFF};
    outsidePalette.pixels = {2, 0, 0, 0};
    bmp::Image topDownRunLength = runLength;  // run-length rows only run bottom-up
    topDownRunLength.height = -2;
    topDownRunLength.pixels = {4, 1, 0, 0, 4, 1, 0, 1};
    bmp::Image bitFields24 = good;  // bit fields only go with 16 and 32 bits
    bitFields24.compression = 3;
    bitFields24.masks = {0xFF0000, 0xFF00, 0xFF, 0};
    bmp::Image oddBits = good;
    oddBits.bitCount = 12;
    std::vector<uint8_t> shortHeader = bmp::Encode(good);  // the sizes are there, the rest is not
    shortHeader.resize(30);
    std::vector<uint8_t> gap = bmp::Encode(good);  // pixels four bytes after the header
    gap.insert(gap.begin() + 54, 4, 0);
    gap[10] += 4;
    // Well-formed run-length data, which the decoder does not decode.
    bmp::Image rle8;  // a run of three, one literal pixel, end of line, end of bitmap
    rle8.width = 4;
    rle8.height = 1;
    rle8.bitCount = 8;
    rle8.compression = 1;
    rle8.palette = {0x000000FF, 0x00FF0000};
    rle8.pixels = {3, 1, 1, 0, 0, 0, 0, 1};
    bmp::Image rle4;  // a run alternating two colours, a delta over one pixel, a literal pair
    rle4.width = 5;
    rle4.height = 2;
    rle4.bitCount = 4;
    rle4.compression = 2;
    rle4.palette = {0x00000000, 0x00FF0000, 0x000000FF};
    rle4.pixels = {3, 0x12, 0, 0, 0, 2, 1, 0, 0, 3, 0x21, 0x20, 0, 1};
    bmp::Image pastDeclared = outsidePalette;  // four stored, two declared, index 2
    pastDeclared.palette = {0, 0x00FFFFFF, 0x00FF0000, 0x0000FF00};
    pastDeclared.coloursUsed = 2;
    bmp::Image noPalette = outsidePalette;  // index 0 of a palette of none
    noPalette.palette.clear();
    noPalette.pixels = {0, 0, 0, 0};
    bmp::Image corePalette;  // the decoder counts a core header's palette four entries short
    corePalette.width = 1;
    corePalette.height = 1;
    corePalette.bitCount = 8;
    corePalette.infoSize = 12;
    corePalette.palette = {0, 0x00FFFFFF};
    corePalette.pixels = {0, 0, 0, 0};
    bmp::Image v3;  // masks in the header, and again after it, where the decoder looks for them
    v3.width = 1;
    v3.height = 1;
    v3.bitCount = 32;
    v3.compression = 3;
    v3.infoSize = 56;
    v3.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
    v3.pixels = {1, 2, 3, 4};
    bmp::Image alphaBitFields = v3;  // compression 6: four masks after a bare header
    alphaBitFields.infoSize = 40;
    alphaBitFields.compression = 6;
    bmp::Image wideFields;  // 10-10-10-2: the decoder takes at most 8 bits a channel
    wideFields.width = 1;
    wideFields.height = 1;
    wideFields.bitCount = 32;
    wideFields.compression = 3;
    wideFields.masks = {0x3FF00000, 0x000FFC00, 0x000003FF, 0};
    wideFields.pixels = {0xFF, 0xFF, 0xFF, 0xFF};
    bmp::Image noRed = wideFields;  // a colour without bits
    noRed.masks = {0, 0x0000FF00, 0x000000FF, 0};
    bmp::Image splitField = wideFields;  // green in two runs of bits
    splitField.masks = {0x00FF0000, 0x0000F00F, 0x000000F0, 0};
    bmp::Image splitAlpha = v3;  // V4: alpha in two runs of bits
    splitAlpha.infoSize = 108;
    splitAlpha.masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x81000000};
    bmp::Image hugeCompression = good;  // a compression the decoder would read as negative
    hugeCompression.compression = 0x80000000u;
    std::vector<uint8_t> v3BitFields = bmp::Encode(v3);
    const uint8_t masksAgain[12] = {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0};
    v3BitFields.insert(v3BitFields.begin() + 70, std::begin(masksAgain), std::end(masksAgain));
    v3BitFields[10] += 12;
    const std::string text = "not an image at all\n";
    const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"truncated pixels", truncated},
        {"truncated run-length data", bmp::Encode(runLength)},
        {"12 bits per pixel", bmp::Encode(oddBits)},
        {"pixel outside the palette", bmp::Encode(outsidePalette)},
        {"index past the declared colours", bmp::Encode(pastDeclared)},
        {"palette image without a palette", bmp::Encode(noPalette)},
        {"core header with a palette", bmp::Encode(corePalette)},
        {"V3 header with bit fields", v3BitFields},
        {"alpha bit fields", bmp::Encode(alphaBitFields)},
        {"bit fields wider than 8 bits", bmp::Encode(wideFields)},
        {"bit fields with no red", bmp::Encode(noRed)},
        {"bit fields not in one run", bmp::Encode(splitField)},
        {"alpha mask not in one run", bmp::Encode(splitAlpha)},
        {"compression 2^31", bmp::Encode(hugeCompression)},
        {"8-bit RLE", bmp::Encode(rle8)},
        {"4-bit RLE with a delta", bmp::Encode(rle4)},
        {"header cut short", shortHeader},
        {"pixels after a gap", gap},
        {"top-down run-length data", bmp::Encode(topDownRunLength)},
        {"24 bits with bit fields", bmp::Encode(bitFields24)},
        {"unknown header size", badInfoSize},
        {"text", std::vector<uint8_t>(text.begin(), text.end())},
        {"png", png},
        {"zero width", sized(0, 4)},
        {"negative width", sized(-4, 4)},
        {"zero height", sized(4, 0)},
        {"wider than 16384", sized(16385, 1)},
        {"taller than 16384 top-down", sized(1, -16385)},
        {"too many texels in all", sized(16384, 16384)},
        {"most negative height", sized(1, INT32_MIN)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write("bad.bmp", c.bytes);
        RecordingDevice device;
        IDirect3DTexture9* texture = reinterpret_cast<IDirect3DTexture9*>(&device);  // must be cleared
        EXPECT_LT(D3DXCreateTextureFromFileA(&device, path.c_str(), &texture), 0);
        EXPECT_EQ(texture, nullptr);
        EXPECT_TRUE(device.textures.empty());
    }

    for (const std::string& path : {dir_ + "/missing.bmp", dir_}) {
        SCOPED_TRACE(path);
        RecordingDevice device;
        IDirect3DTexture9* texture = reinterpret_cast<IDirect3DTexture9*>(&device);
        EXPECT_LT(D3DXCreateTextureFromFileA(&device, path.c_str(), &texture), 0);
        EXPECT_EQ(texture, nullptr);
        EXPECT_TRUE(device.textures.empty());
    }
}

TEST_F(TextureLoaderTest, DeviceFailuresAreReturnedAndNothingIsHeld)
{
    bmp::Image image;
    image.width = 1;
    image.height = 1;
    image.pixels = {1, 2, 3, 0};
    const std::string path = Write("image.bmp", bmp::Encode(image));

    PaddedDevice refusing;
    refusing.createTextureResult = D3DERR_OUTOFVIDEOMEMORY;
    IDirect3DTexture9* texture = reinterpret_cast<IDirect3DTexture9*>(&refusing);
    EXPECT_EQ(D3DXCreateTextureFromFileA(&refusing, path.c_str(), &texture), D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(texture, nullptr);

    PaddedDevice unlockable;
    unlockable.lockFails = true;
    texture = reinterpret_cast<IDirect3DTexture9*>(&unlockable);
    EXPECT_LT(D3DXCreateTextureFromFileA(&unlockable, path.c_str(), &texture), 0);
    EXPECT_EQ(texture, nullptr);
    ASSERT_EQ(unlockable.textures.size(), 1u);
    EXPECT_EQ(unlockable.textures[0]->refCount, 0u);  // the texture it made was released

    EXPECT_LT(D3DXCreateTextureFromFileA(nullptr, path.c_str(), &texture), 0);
    EXPECT_LT(D3DXCreateTextureFromFileA(&refusing, nullptr, &texture), 0);
    EXPECT_EQ(texture, nullptr);
}

}  // namespace
