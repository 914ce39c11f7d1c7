// Cost of one game-scene frame with 20 creatures in flight: update only (null view), and with drawing
// at the HDR tier into the offscreen GL view when this machine can make one; beside it a bare GL ES
// program that sends, frame by frame, the very vertices the drawn game frames sent, each frame in a
// single draw into a target of the same size, so the engine's own cost per frame shows as the
// difference. The instruction ratio of the two is measured with callgrind by
// bench/callgrind_game_frame.sh.
#include <benchmark/benchmark.h>

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

#include "GameScene.h"
#include "StartUpScene.h"
#include "GlobalManager.h"
#include "PlayerNode.h"
#include "engine/audio/AudioBackends.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/gfx/internal/Shaders.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/RenderTarget.h"
#include "engine/gfx/Texture.h"
#include "engine/nodes/SpriteFrameCache.h"
#include "engine/platform/GLContext.h"
#include "engine/platform/NullView.h"
#include "engine/platform/ViewFactories.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/View.h"

namespace {

constexpr float kDt = 1.0f / 60;
constexpr int kCreatures = 20;

// QM_BENCH_ITERATIONS fixes the iterations (callgrind_game_frame.sh runs two counts and takes the
// difference, so set-up costs cancel out).
void fixedIterations(benchmark::internal::Benchmark* b) {
    if (const char* n = std::getenv("QM_BENCH_ITERATIONS")) b->Iterations(std::atoll(n));
}

// The HDR tier's search paths and sheets, as start-up and loading set them.
void useHdrAssets() {
    qe::FileUtils& files = qe::FileUtils::getInstance();
    files.clearSearchPaths();
    files.setResourceRoot(QM_RESOURCES);
    for (const char* p : {"HDR", "HDR/atlas", "spine", "particles", "UI", "audio"}) files.addSearchPath(p);
    qe::Director::getInstance()->setContentScaleFactor(1.0f);
    // Frames loaded for an earlier view may hold textures of a context that is gone.
    qe::SpriteFrameCache::getInstance().removeSpriteFrames();
    qe::SpriteFrameCache::getInstance().addSpriteFramesWithFile("gameSheet2d.plist");
    // Drawn, the run's pictures sit on the loading scene's page, as in the game.
    StartUpScene::packRunPage();
}

// A running game with the cannon held and kCreatures creatures spread over the arena.
GameScene* startGame(qe::View* view) {
    qe::Director* d = qe::Director::getInstance();
    view->setDesignResolutionSize(2272, 1536, qe::ResolutionPolicy::NoBorder);
    d->setOpenGLView(view);
    GlobalManager::resetForTests();
    GlobalManager::getInstance()->rescueCount = 3;
    srand48(1);
    qe::Scene* scene = GameScene::createScene();
    d->runWithScene(scene);
    auto* game = dynamic_cast<GameScene*>(scene->getChildren().at(0));
    for (int i = 0; i < kCreatures; ++i) {
        game->createNewActivePlayer();
        PlayerNode* p = game->players.back();
        p->age = 1;
        p->getBody()->SetTransform(b2Vec2(1.0f + 0.14f * i, 1.5f + 0.05f * i), 0);
        p->getBody()->SetLinearVelocity(b2Vec2(0.3f, 1.5f));
    }
    return game;
}

// Keeps every creature up in the arena so the count stays the same from frame to frame.
void keepInFlight(GameScene* game) {
    game->shotTimer = -1000;
    for (PlayerNode* p : game->players) {
        b2Vec2 at = p->getBody()->GetPosition();
        if (at.y < 1.2f || at.x > 4.0f) {
            p->getBody()->SetTransform(b2Vec2(at.x > 4.0f ? 1.0f : at.x, 2.8f), 0);
            p->getBody()->SetLinearVelocity(b2Vec2(0.3f, 0));
        }
    }
}

// One measured frame. callgrind_game_frame.sh counts the instructions inside this function alone
// (callgrind's --toggle-collect), so neither the set-up nor the first frame, whose work depends on
// which pictures the decode workers reached first, nor the warm-up ever counts.
[[gnu::noinline]] void measuredGameFrame() { qe::Director::getInstance()->mainLoop(kDt); }

void runFrames(benchmark::State& state, GameScene* game) {
    qe::Director* d = qe::Director::getInstance();
    for (int i = 0; i < 60; ++i) {  // warm up: actions, skeletons and streaks reach their steady state
        keepInFlight(game);
        d->mainLoop(kDt);
    }
    for (auto _ : state) {
        keepInFlight(game);
        measuredGameFrame();
    }
    state.counters["creatures"] = static_cast<double>(game->players.size());
}

void BM_GameFrameUpdateOnly(benchmark::State& state) {
    qe::setLogLevel(qe::LogLevel::Error);
    qe::Director::destroyInstance();
    qe::AudioEngine::getInstance().setBackend(qe::makeSilentBackend());
    useHdrAssets();
    GameScene* game = startGame(qe::NullView::create("bench", 2272, 1536));
    runFrames(state, game);
    qe::Director::destroyInstance();
}
BENCHMARK(BM_GameFrameUpdateOnly)->Unit(benchmark::kMicrosecond);

void BM_GameFrameWithDrawingHdr(benchmark::State& state) {
    qe::setLogLevel(qe::LogLevel::Error);
    qe::Director::destroyInstance();
    qe::AudioEngine::getInstance().setBackend(qe::makeSilentBackend());
    qe::View* view = qe::createOffscreenView("bench", 2272, 1536);
    if (!view) {
        state.SkipWithError("no offscreen GL context on this machine");
        return;
    }
    useHdrAssets();
    GameScene* game = startGame(view);
    view->release();  // the director holds it now
    runFrames(state, game);
    state.counters["draw_calls"] = view->lastDrawCalls();
    qe::Director::destroyInstance();
}
BENCHMARK(BM_GameFrameWithDrawingHdr)->Unit(benchmark::kMicrosecond)->Apply(fixedIterations);

// The vertices and indices of drawn game frames after the warm-up, each frame's batches in one list.
struct CapturedFrame {
    std::vector<qe::Vertex> vertices;
    std::vector<uint16_t> indices;
    unsigned drawCalls = 0;
};

// Two seconds of play after the warm-up. The bare program sends, iteration by iteration, the very
// frames the game benchmark drew (whose vertex count grows and shrinks as the streaks and sparks come
// and go), from the first again after the last. The count is fixed, whatever the iterations, so the
// capture costs the same in every run and cancels out of callgrind_game_frame.sh's difference.
constexpr size_t kCapturedFrames = 120;

bool captureGameFrames(std::vector<CapturedFrame>& out, size_t count) {
    qe::setLogLevel(qe::LogLevel::Error);
    qe::Director::destroyInstance();
    qe::AudioEngine::getInstance().setBackend(qe::makeSilentBackend());
    qe::View* view = qe::createOffscreenView("bench", 2272, 1536);
    if (!view) return false;
    useHdrAssets();
    GameScene* game = startGame(view);
    view->release();
    qe::Director* d = qe::Director::getInstance();
    for (int i = 0; i < 60; ++i) {
        keepInFlight(game);
        d->mainLoop(kDt);
    }
    qe::Renderer* r = view->getRenderer();
    out.resize(count);
    CapturedFrame* frame = nullptr;
    r->setBatchObserver([&frame](const qe::Vertex* v, size_t vn, const uint16_t* idx, size_t in, qe::BlendMode) {
        auto base = static_cast<uint16_t>(frame->vertices.size());
        frame->vertices.insert(frame->vertices.end(), v, v + vn);
        for (size_t k = 0; k < in; ++k) frame->indices.push_back(static_cast<uint16_t>(base + idx[k]));
    });
    for (CapturedFrame& f : out) {
        frame = &f;
        keepInFlight(game);
        d->mainLoop(kDt);
        f.drawCalls = view->lastDrawCalls();
    }
    r->setBatchObserver(nullptr);
    qe::Director::destroyInstance();
    return !out.front().vertices.empty();
}

// One measured frame of the bare program (see measuredGameFrame).
[[gnu::noinline]] void measuredBareFrame(const std::function<void()>& sendFrame) { sendFrame(); }

GLuint compile(GLenum kind, const char* source) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    return s;
}

void BM_BareGlesBatchOfTheGameFrameHdr(benchmark::State& state) {
    std::vector<CapturedFrame> frames;
    if (!captureGameFrames(frames, kCapturedFrames)) {
        state.SkipWithError("no offscreen GL context on this machine");
        return;
    }
    auto context = qe::GLContext::createOffscreen();
    if (!context) {
        state.SkipWithError("no offscreen GL context on this machine");
        return;
    }
    {
        auto target = qe::RenderTarget::create(2272, 1536, true);
        GLuint program = glCreateProgram();
        glAttachShader(program, compile(GL_VERTEX_SHADER, qe::shaders::kSpriteVertex));
        glAttachShader(program, compile(GL_FRAGMENT_SHADER, qe::shaders::kSpriteFragment));
        glLinkProgram(program);
        // One picture for every vertex: the game sheet, the largest the frame samples.
        useHdrAssets();
        qe::Texture* sheet = qe::TextureCache::getInstance().addImage("gameSheet2d.png");
        GLuint vbo = 0, ibo = 0;
        glGenBuffers(1, &vbo);
        glGenBuffers(1, &ibo);
        GLint aPos = glGetAttribLocation(program, "a_position"), aTex = glGetAttribLocation(program, "a_texCoord"),
              aCol = glGetAttribLocation(program, "a_color");
        size_t next = 0;
        std::function<void()> frameOnce = [&] {
            const CapturedFrame& frame = frames[next++ % frames.size()];
            glBindFramebuffer(GL_FRAMEBUFFER, target->framebuffer());
            glViewport(0, 0, 2272, 1536);
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT);
            glUseProgram(program);
            glUniform4f(glGetUniformLocation(program, "u_proj"), 2.0f / 2272, 2.0f / 1536, -1, -1);
            glUniform1i(glGetUniformLocation(program, "u_texture"), 0);
            glActiveTexture(GL_TEXTURE0);
            if (sheet) sheet->bind();
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            glBindBuffer(GL_ARRAY_BUFFER, vbo);
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(frame.vertices.size() * sizeof(qe::Vertex)), frame.vertices.data(),
                         GL_STREAM_DRAW);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(frame.indices.size() * sizeof(uint16_t)),
                         frame.indices.data(), GL_STREAM_DRAW);
            glEnableVertexAttribArray(GLuint(aPos));
            glEnableVertexAttribArray(GLuint(aTex));
            glEnableVertexAttribArray(GLuint(aCol));
            glVertexAttribPointer(GLuint(aPos), 2, GL_FLOAT, GL_FALSE, sizeof(qe::Vertex),
                                  reinterpret_cast<void*>(offsetof(qe::Vertex, x)));
            glVertexAttribPointer(GLuint(aTex), 2, GL_FLOAT, GL_FALSE, sizeof(qe::Vertex),
                                  reinterpret_cast<void*>(offsetof(qe::Vertex, u)));
            glVertexAttribPointer(GLuint(aCol), 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(qe::Vertex),
                                  reinterpret_cast<void*>(offsetof(qe::Vertex, r)));
            glDrawElements(GL_TRIANGLES, GLsizei(frame.indices.size()), GL_UNSIGNED_SHORT, nullptr);
        };
        // The warm-up draws the first frame again and again, so the measured iterations send the
        // captured frames in the order the game drew them.
        for (int i = 0; i < 60; ++i) {
            next = 0;
            frameOnce();
        }
        next = 0;
        for (auto _ : state) measuredBareFrame(frameOnce);
        glFinish();
        qe::TextureCache::getInstance().removeAllTextures();
        qe::AutoreleasePool::instance().drain();
        glDeleteBuffers(1, &vbo);
        glDeleteBuffers(1, &ibo);
        glDeleteProgram(program);
    }
    size_t vertices = 0;
    unsigned draws = 0;
    for (const CapturedFrame& f : frames) {
        vertices += f.vertices.size();
        draws = std::max(draws, f.drawCalls);
    }
    state.counters["vertices_mean"] = static_cast<double>(vertices) / static_cast<double>(frames.size());
    state.counters["game_draw_calls_max"] = draws;
}
BENCHMARK(BM_BareGlesBatchOfTheGameFrameHdr)->Unit(benchmark::kMicrosecond)->Apply(fixedIterations);

}  // namespace
