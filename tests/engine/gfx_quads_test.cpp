// Quads handed to the renderer together queue exactly what the same quads handed one by one do: the
// same batches (split where a batch is full), vertices, indices and pixels, faded or not.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/gfx/Renderer.h"
#include "gfx_test_support.h"

namespace {

using gfxtest::Px;

// kQuads small quads over the frame, more than one batch holds (65535 vertices), behind a plain
// rectangle that starts a batch of another texture.
class QuadField : public qe::Node {
public:
    static constexpr size_t kQuads = 16500;
    bool together = false;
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
        if (together) {
            r.drawQuads(picture, corners.data(), kQuads);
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
    std::vector<Batch> drawField(bool together, float fade, std::vector<uint8_t>& pixels) {
        root->removeAllChildren();
        auto* field = qe::createAutoreleased<QuadField>();
        field->together = together;
        field->fade = fade;
        field->picture = quadrants();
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

TEST_F(QuadsTest, QuadsHandedOverTogetherQueueWhatTheyQueueOneByOne) {
    for (float fade : {1.0f, 0.5f}) {
        std::vector<uint8_t> onePixels, togetherPixels;
        std::vector<Batch> one = drawField(false, fade, onePixels);
        std::vector<Batch> together = drawField(true, fade, togetherPixels);
        // The rectangle, then the quads in two batches: the first as full as four-vertex quads fill it.
        ASSERT_EQ(one.size(), 3u) << "fade " << fade;
        EXPECT_EQ(one[1].vertices.size(), 65532u);
        EXPECT_EQ(one[1].vertices.size() + one[2].vertices.size(), QuadField::kQuads * 4);
        EXPECT_TRUE(sameBatches(together, one)) << "fade " << fade;
        EXPECT_EQ(togetherPixels, onePixels) << "fade " << fade;
    }
    // Nothing to hand over queues nothing.
    view->getRenderer()->drawQuads(nullptr, nullptr, 0);
    EXPECT_TRUE(warnings.empty());
}

}  // namespace
