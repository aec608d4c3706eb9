// Picture files: the round trip, the 4:3 scaling, and failures that leave nothing behind.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "pictures/png_writer.h"
#include "support/png_reader.h"
#include "support/scratch.h"

using namespace threebody;

namespace {

// A scratch folder of its own for each test, removed with everything in it.
class PngFiles : public ::testing::Test {
  protected:
    std::set<std::string> entries() const { return scratch.entries(); }
    testing_support::ScratchDir scratch{"png-test"};
    const std::string folder = scratch.path().string();
};

// Every colour in every position class, so a swapped index or a shifted row shows.
std::unique_ptr<Surface> pattern() {
    auto s = std::make_unique<Surface>();
    for (int y = 0; y < surfaceHeight; ++y)
        for (int x = 0; x < surfaceWidth; ++x)
            (*s)[y * surfaceWidth + x] = static_cast<std::uint8_t>((x * 7 + y * 3 + x / 16) % 16);
    return s;
}

}  // namespace

TEST_F(PngFiles, TheSurfaceComesBackPixelForPixelWithThePalette) {
    const auto surface = pattern();
    const std::string path = folder + "/picture.png";
    ASSERT_EQ(writePng(*surface, path), "");
    EXPECT_EQ(entries(), std::set<std::string>{"picture.png"});
    auto back = std::make_unique<Surface>();
    ASSERT_EQ(readPng(path, *back), "");
    EXPECT_TRUE(*back == *surface);

    IndexedImage image;
    ASSERT_EQ(readIndexedPng(path, image), "");
    EXPECT_EQ(image.width, 640);
    EXPECT_EQ(image.height, 350);
    EXPECT_EQ(image.bitDepth, 4) << "sixteen colours take four bits a pixel";
    ASSERT_EQ(image.palette.size(), 16u);
    for (int i = 0; i < colourCount; ++i) {
        EXPECT_EQ(image.palette[i].r, palette[i].r) << i;
        EXPECT_EQ(image.palette[i].g, palette[i].g) << i;
        EXPECT_EQ(image.palette[i].b, palette[i].b) << i;
    }
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST(Palette, IsTheStandardSixteenColours) {
    const std::uint32_t want[colourCount] = {
        0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
        0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    for (int i = 0; i < colourCount; ++i) {
        const std::uint32_t rgb = palette[i].r << 16 | palette[i].g << 8 | palette[i].b;
        EXPECT_EQ(rgb, want[i]) << "colour " << i;
    }
}

TEST_F(PngFiles, ScaledPicturesHaveTheFourByThreeShapeAndEverySourceRow) {
    const auto surface = pattern();
    for (const int scale : {1, 2, 3}) {
        const std::string path = folder + "/scaled.png";
        ASSERT_EQ(writePng(*surface, path, scale), "");
        IndexedImage image;
        ASSERT_EQ(readIndexedPng(path, image), "");
        ASSERT_EQ(image.width, 640 * scale);
        ASSERT_EQ(image.height, 480 * scale);
        EXPECT_EQ(image.bitDepth, 4);
        // Each output row is some source row widened; the source rows appear in order, each
        // at least once, starting with the first and ending with the last.
        int previous = -1;
        std::set<int> used;
        for (int y = 0; y < image.height; ++y) {
            const std::uint8_t* out =
                image.pixels.data() + static_cast<std::size_t>(y) * image.width;
            int source = -1;
            for (int candidate = std::max(previous, 0); candidate < surfaceHeight; ++candidate) {
                bool same = true;
                for (int x = 0; x < image.width && same; ++x)
                    same = out[x] == (*surface)[candidate * surfaceWidth + x / scale];
                if (same) {
                    source = candidate;
                    break;
                }
            }
            ASSERT_GE(source, 0) << "scale " << scale << " row " << y;
            ASSERT_LE(source - previous, 1) << "scale " << scale << " row " << y;
            previous = source;
            used.insert(source);
        }
        EXPECT_EQ(used.size(), static_cast<std::size_t>(surfaceHeight)) << scale;
        EXPECT_EQ(*used.begin(), 0);
        EXPECT_EQ(*used.rbegin(), surfaceHeight - 1);
    }
}

TEST_F(PngFiles, AFailedWriteSaysWhyAndLeavesNothingBehind) {
    const auto surface = pattern();
    const std::string missing = folder + "/no/such/folder/x.png";
    EXPECT_EQ(writePng(*surface, missing),
              "cannot write '" + missing + "': No such file or directory");
    // The name is taken by a folder that is not empty: the rename fails after the data
    // is written, and the temporary goes.
    const std::string taken = folder + "/taken";
    ASSERT_EQ(mkdir(taken.c_str(), 0755), 0);
    std::ofstream(taken + "/keep") << "x";
    const std::string problem = writePng(*surface, taken);
    EXPECT_EQ(problem.rfind("cannot write '" + taken + "': ", 0), 0u) << problem;
    EXPECT_EQ(entries(), std::set<std::string>{"taken"});
    EXPECT_EQ(writePng(*surface, folder + "/x.png", 9).find("cannot write"), 0u);
    EXPECT_EQ(entries(), std::set<std::string>{"taken"});
    unlink((taken + "/keep").c_str());
}

TEST_F(PngFiles, ReadingRefusesWhatIsNotTheProgramsPicture) {
    const auto surface = pattern();
    const std::string text = folder + "/text.png";
    std::ofstream(text) << "not a picture at all";
    auto back = std::make_unique<Surface>();
    EXPECT_EQ(readPng(text, *back), "cannot read '" + text + "': not a PNG file");
    const std::string scaled = folder + "/scaled.png";
    ASSERT_EQ(writePng(*surface, scaled, 1), "");
    EXPECT_EQ(readPng(scaled, *back), "cannot read '" + scaled + "': not 640 x 350 pixels");
    EXPECT_EQ(readPng(folder + "/none.png", *back),
              "cannot read '" + folder + "/none.png': No such file or directory");
}
