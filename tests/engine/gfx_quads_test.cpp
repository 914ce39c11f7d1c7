// Quads handed to the renderer together, or written in place in the room it queues, queue exactly
// what the same quads handed one by one do: the same batches (split where a batch is full), vertices,
// indices and pixels, faded or not, and mapped on to a page when the picture sits on one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/gfx/ImageIO.h"
#include "engine/gfx/Renderer.h"
#include "engine/nodes/TexturePage.h"
#include "gfx_test_support.h"

namespace {

using gfxtest::Px;

// kQuads small quads over the frame, more than one batch holds (65535 vertices), behind a plain
// rectangle that starts a batch of another texture.
enum class Handed { OneByOne, Together, InPlace };

class QuadField : public qe::Node {
public:
    static constexpr size_t kQuads = 16500;
    Handed handed = Handed::OneByOne;
    float fade = 1;
    const qe::Texture* picture = nullptr;

    void draw(qe::Renderer& r, const qe::Affine& t) override {
        r.setAlphaMultiplier(fade);
        r.drawSolidRect(t, qe::Rect(0, 0, 200, 200), qe::Color4B(20, 40, 60, 255));
        std::vector<qe::Vertex> corners;
        for (size_t i = 0; i < kQuads; ++i) {
            float x = float(i % 100) * 2, y = float(i / 100 % 100) * 2;
            auto c = qe::premultiplied(qe::Color4B(uint8_t(i * 7), uint8_t(i * 13), 200, uint8_t(100 + i % 150)));
            auto v = [&](float dx, float dy, float u, float vv) {
                qe::Vertex out;
                out.x = x + dx; out.y = y + dy; out.u = u; out.v = vv;
                out.r = c.r; out.g = c.g; out.b = c.b; out.a = c.a;
                return out;
            };
            for (const qe::Vertex& corner : {v(0, 0, 0, 1), v(2, 0, 1, 1), v(0, 2, 0, 0), v(2, 2, 1, 0)})
                corners.push_back(corner);
        }
        if (handed == Handed::Together) {
            r.drawQuads(picture, corners.data(), kQuads);
        } else if (handed == Handed::InPlace) {
            for (size_t done = 0; done < kQuads;) {
                qe::VertexRun run = r.queueQuads(picture, kQuads - done);
                for (size_t k = 0; k < run.count * 4; ++k) {
                    const qe::Vertex& in = corners[done * 4 + k];
                    qe::Vertex& out = run.vertices[k];
                    qe::Color4B c = run.color(qe::Color4B(in.r, in.g, in.b, in.a));
                    out.x = in.x; out.y = in.y; out.u = run.mapU(in.u); out.v = run.mapV(in.v);
                    out.r = c.r; out.g = c.g; out.b = c.b; out.a = c.a;
                }
                done += run.count;
            }
        } else {
            for (size_t i = 0; i < kQuads; ++i) {
                const qe::Vertex* q = &corners[i * 4];
                r.drawQuad(picture, qe::Quad{q[0], q[1], q[2], q[3]});
            }
        }
        r.setAlphaMultiplier(1);
    }
};

struct Batch {
    std::vector<qe::Vertex> vertices;
    std::vector<uint16_t> indices;
    qe::BlendMode blend;
};

// Vertices compared as the bytes the renderer sends (a vertex has no padding).
bool sameBatches(const std::vector<Batch>& a, const std::vector<Batch>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const Batch &x = a[i], &y = b[i];
        if (x.blend != y.blend || x.indices != y.indices || x.vertices.size() != y.vertices.size() ||
            std::memcmp(x.vertices.data(), y.vertices.data(), x.vertices.size() * sizeof(qe::Vertex)) != 0)
            return false;
    }
    return true;
}

class QuadsTest : public gfxtest::GfxTest {
protected:
    // The batches of one frame of the field, and its pixels.
    std::vector<Batch> drawField(Handed handed, float fade, std::vector<uint8_t>& pixels,
                                 const qe::Texture* picture = nullptr) {
        root->removeAllChildren();
        auto* field = qe::createAutoreleased<QuadField>();
        field->handed = handed;
        field->fade = fade;
        field->picture = picture ? picture : quadrants();
        root->addChild(field);
        std::vector<Batch> batches;
        view->getRenderer()->setBatchObserver(
            [&](const qe::Vertex* v, size_t vn, const uint16_t* idx, size_t in, qe::BlendMode blend) {
                batches.push_back({{v, v + vn}, {idx, idx + in}, blend});
            });
        draw();
        view->getRenderer()->setBatchObserver(nullptr);
        pixels = frame;
        return batches;
    }
};

TEST_F(QuadsTest, QuadsHandedOverTogetherOrWrittenInPlaceQueueWhatTheyQueueOneByOne) {
    for (float fade : {1.0f, 0.5f}) {
        std::vector<uint8_t> onePixels, togetherPixels, inPlacePixels;
        std::vector<Batch> one = drawField(Handed::OneByOne, fade, onePixels);
        std::vector<Batch> together = drawField(Handed::Together, fade, togetherPixels);
        std::vector<Batch> inPlace = drawField(Handed::InPlace, fade, inPlacePixels);
        // The rectangle, then the quads in two batches: the first as full as four-vertex quads fill it.
        ASSERT_EQ(one.size(), 3u) << "fade " << fade;
        EXPECT_EQ(one[1].vertices.size(), 65532u);
        EXPECT_EQ(one[1].vertices.size() + one[2].vertices.size(), QuadField::kQuads * 4);
        EXPECT_TRUE(sameBatches(together, one)) << "fade " << fade;
        EXPECT_TRUE(sameBatches(inPlace, one)) << "fade " << fade;
        EXPECT_EQ(togetherPixels, onePixels) << "fade " << fade;
        EXPECT_EQ(inPlacePixels, onePixels) << "fade " << fade;
    }
    // Nothing to hand over queues nothing.
    view->getRenderer()->drawQuads(nullptr, nullptr, 0);
    EXPECT_TRUE(warnings.empty());
}

// On a page a picture's texture coordinates are mapped into its place there, whichever way its quads
// are handed over, and the field looks as it did with the picture apart.
TEST_F(QuadsTest, QuadsOfAPictureOnAPageAreMappedOnToItHoweverTheyAreHandedOver) {
    namespace fs = std::filesystem;
    fs::path dir = fs::path(::testing::TempDir()) / ("qm_quads_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::vector<uint8_t> rgba = gfxtest::image(2, 2, {gfxtest::kBlue, gfxtest::kWhite, gfxtest::kRed, gfxtest::kGreen});
    const std::string ramp = (dir / "quadrants.png").string(), other = (dir / "other.png").string();
    ASSERT_TRUE(qe::writePng(ramp, rgba.data(), 2, 2, false));
    ASSERT_TRUE(qe::writePng(other, rgba.data(), 2, 2, false));
    qe::Texture* picture = qe::TextureCache::getInstance().addImage(ramp);
    ASSERT_NE(picture, nullptr);
    std::vector<uint8_t> apartPixels;
    drawField(Handed::OneByOne, 1, apartPixels, picture);

    qe::PageRequest request;
    request.pictures = {other, ramp};  // not at the page's origin, so the mapping shows
    ASSERT_NE(qe::packPage(request), nullptr);
    ASSERT_NE(picture->getPage(), nullptr);
    for (float fade : {1.0f, 0.5f}) {
        std::vector<uint8_t> onePixels, togetherPixels, inPlacePixels;
        std::vector<Batch> one = drawField(Handed::OneByOne, fade, onePixels, picture);
        std::vector<Batch> together = drawField(Handed::Together, fade, togetherPixels, picture);
        std::vector<Batch> inPlace = drawField(Handed::InPlace, fade, inPlacePixels, picture);
        ASSERT_EQ(one.size(), 3u);
        EXPECT_NE(one[1].vertices[1].u, 1.0f) << "the corners were not mapped on to the page";
        EXPECT_TRUE(sameBatches(together, one)) << "fade " << fade;
        EXPECT_TRUE(sameBatches(inPlace, one)) << "fade " << fade;
        EXPECT_EQ(inPlacePixels, onePixels) << "fade " << fade;
        if (fade == 1) {
            EXPECT_TRUE(gfxtest::looksAlike(onePixels, apartPixels));
        }
    }
    fs::remove_all(dir);
}

}  // namespace
