// The SDL window view under a private Xvfb server: it opens, draws, maps input to fingers and the
// application's lifecycle, and closes cleanly. Skipped when Xvfb is not installed.
#include <SDL2/SDL.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "engine/nodes/Sprite.h"
#include "engine/platform/InputApplier.h"
#include "engine/platform/SdlWindowView.h"
#include "engine/scene/Application.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Touch.h"
#include "gfx_test_support.h"

// POSIX leaves this declaration to the program. It is passed to posix_spawn so that the server
// starts with the test's own environment.
extern char** environ;

using namespace gfxtest;

namespace {

// Stands in for the game's application and only counts its trips to and from the background, so a
// trip reported twice shows as a count of 2.
class LifecycleApp : public qe::Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override { ++background; }
    void applicationWillEnterForeground() override { ++foreground; }
    int background = 0, foreground = 0;
};

// A touch copied out while its callback runs, so the checks at the end of the test need neither
// the Touch nor the Event. The place is in design points, not window pixels.
struct TouchSeen {
    int id;
    qe::Event::TouchPhase phase;
    qe::Vec2 at;
};

// Gives each test a server and a window of its own. SetUp can stop early at a skip or a failed
// assertion, so TearDown relies on the initial values of the fields to tell what was made.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
        // Xvfb picks a free display itself and writes its number to the pipe, so parallel runs never collide.
        int fds[2];
        // Descriptors from pipe() stay open across exec, so the child can write to the number
        // passed to it as -displayfd.
        ASSERT_EQ(pipe(fds), 0);
        std::string fd = std::to_string(fds[1]);
        std::vector<const char*> argv = {"/usr/bin/Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24",
                                         "-nolisten", "tcp", nullptr};
        int spawned = posix_spawn(&xvfb, argv[0], nullptr, nullptr, const_cast<char**>(argv.data()), environ);
        // The parent's copy of the write end has to go before the read below. While it is open, a
        // server that died without writing would never give end of file and the loop would wait
        // forever.
        close(fds[1]);
        ASSERT_EQ(spawned, 0);
        // Read a byte at a time up to the newline: "99\n" becomes "99" and the display ":99". End
        // of file before any digit leaves it empty, which the assertion below turns into a
        // failure.
        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb did not start";
        display = ":" + number;
        // Set before the window is created, because SDL's X11 driver finds its server through this
        // variable.
        setenv("DISPLAY", display.c_str(), 1);
        view = qe::SdlWindowView::create("Quillmoor test", 1136, 768, false);
        ASSERT_NE(view, nullptr) << "no GL ES window under Xvfb";
        // The design area is exactly twice the window in both directions, so NoBorder crops
        // nothing here and one pixel is two design points.
        view->setDesignResolutionSize(2272, 1536, qe::ResolutionPolicy::NoBorder);
    }
    // The server is stopped last, since the window and its GL context are still talking to it
    // until the view is released.
    void TearDown() override {
        qe::AutoreleasePool::instance().drain();
        if (view) view->release();
        qe::Director::destroyInstance();
        qe::TextureCache::getInstance().removeAllTextures();
        // After a skip the pid is still 0, and kill() with 0 would signal the test's whole process
        // group. The waitpid collects the child so that no zombie is left behind.
        if (xvfb > 0) {
            kill(xvfb, SIGTERM);
            waitpid(xvfb, nullptr, 0);
        }
        unsetenv("DISPLAY");
    }
    // The event starts zeroed, so its repeat count is 0 and it reads as a fresh press. A test that
    // wants an auto-repeat sets that field itself.
    SDL_Event key(SDL_Keycode k, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.sym = k;
        return e;
    }
    // The event's data fields stay 0, so a resize made here names no real new size.
    SDL_Event window(Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        return e;
    }
    std::string display;
    pid_t xvfb = 0;
    qe::SdlWindowView* view = nullptr;
};

TEST_F(WindowTest, OpensDrawsAndClosesWhenAskedToQuit) {
    EXPECT_EQ(view->getFrameSize(), qe::Size(1136, 768)) << "the frame is the drawable size";
    qe::Node* root = qe::Node::create();
    qe::Sprite* s = qe::Sprite::createWithTexture(
        qe::Texture::createWithRGBA(image(1, 1, {kGreen}).data(), 1, 1));
    // The middle of the design area, hence of the window. The single texel is stretched enough to
    // cover the centre pixel while the corner stays clear.
    s->setPosition(1136, 768);
    s->setScale(400);
    root->addChild(s);
    view->drawScene(root);
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    ASSERT_TRUE(view->readFrame(rgba, w, h));
    ASSERT_EQ(w, 1136);
    // Four bytes a pixel: row 384 of 1136 pixels plus 568 gives pixel 436792, byte 1747168.
    const uint8_t* centre = &rgba[(size_t(h / 2) * size_t(w) + size_t(w / 2)) * 4];
    EXPECT_TRUE(near({centre[0], centre[1], centre[2], centre[3]}, kGreen));
    EXPECT_TRUE(near({rgba[0], rgba[1], rgba[2], rgba[3]}, kBlack));
    view->present();
    EXPECT_TRUE(view->pollEvents());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_FALSE(view->pollEvents());
}

// An unchanged frame is not drawn again while the window shows it; after the system may have
// painted over the window, or when the last frame drawn never reached the screen, it is.
TEST_F(WindowTest, DrawsAnUnchangedFrameAgainOnlyWhenTheWindowMayNoLongerShowIt) {
    qe::Node* root = qe::Node::create();
    // A reference of the test's own keeps the tree alive if the autorelease pool is drained. The
    // checks below are all EXPECTs, which do not return early, so the release at the end is
    // reached.
    root->retain();
    qe::Sprite* s = qe::Sprite::createWithTexture(qe::Texture::createWithRGBA(image(1, 1, {kGreen}).data(), 1, 1));
    s->setPosition(1136, 768);
    s->setScale(400);
    root->addChild(s);
    // One whole frame, presented even when drawing was skipped. Returns whether it was drawn.
    auto sent = [&] {
        view->drawScene(root);
        bool drawn = !view->lastFrameSkipped();
        view->present();
        return drawn;
    };
    EXPECT_TRUE(sent());
    EXPECT_FALSE(sent());
    // The scene does not change in this loop, so only the event can cause the redraw. The second
    // call checks that one event costs one frame and does not switch skipping off.
    for (Uint8 what : {SDL_WINDOWEVENT_EXPOSED, SDL_WINDOWEVENT_SHOWN, SDL_WINDOWEVENT_RESIZED,
                       SDL_WINDOWEVENT_SIZE_CHANGED}) {
        EXPECT_TRUE(view->handleEvent(window(what)));
        EXPECT_TRUE(sent()) << "window event " << int(what);
        EXPECT_FALSE(sent()) << "window event " << int(what);
    }
    // The next frame is identical to this one, so comparing it with the last frame drawn would not
    // be enough: that one was never presented, and it has to go out again.
    s->setPosition(1000, 700);
    view->drawScene(root);  // drawn, never presented
    EXPECT_FALSE(view->lastFrameSkipped());
    EXPECT_TRUE(sent()) << "the screen still shows the frame before";
    EXPECT_FALSE(sent());
    root->release();
}

// The window keeps a minimum size, reports where it is for the next launch, opens where it was
// fitted wholly on to the screen, and a new size reaches the director's layers.
TEST_F(WindowTest, KeepsAMinimumSizeRemembersItsPlaceAndTellsTheDirectorOfANewSize) {
    int minW = 0, minH = 0;
    // The view does not hand out its window here, so it is found through the GL context current on
    // this thread.
    SDL_Window* sdl = SDL_GL_GetCurrentWindow();
    ASSERT_NE(sdl, nullptr);
    SDL_GetWindowMinimumSize(sdl, &minW, &minH);
    EXPECT_EQ(minW, qe::kMinWindowWidth);
    EXPECT_EQ(minH, qe::kMinWindowHeight);

    std::vector<qe::Rect> displays = qe::SdlWindowView::displayBounds();
    ASSERT_EQ(displays.size(), 1u);
    EXPECT_EQ(displays[0], qe::Rect(0, 0, 1280, 800)) << "the Xvfb screen";

    // The director needs the view before the resize, as its visible size is checked afterwards.
    qe::Director::getInstance()->setOpenGLView(view);
    view->setDesignResolutionSize(2272, 1536, qe::ResolutionPolicy::Expand);
    view->restorePlacement({100, 50, 1000, 450, true});
    view->pollEvents();
    std::optional<qe::WindowPlacement> p = view->placement();
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->width, 1000);
    EXPECT_EQ(p->height, 450);
    EXPECT_EQ(view->getFrameSize(), qe::Size(1000, 450)) << "the frame follows the window";
    // 20:9-ish: the whole design height and more of the world at the sides.
    EXPECT_NEAR(qe::Director::getInstance()->getVisibleSize().height, 1536, 0.5);
    // The scale is 450 / 1536, about 0.293, so 1000 pixels show about 3413 points, more than the
    // 2272 of the design.
    EXPECT_NEAR(qe::Director::getInstance()->getVisibleSize().width, 1000 * 1536 / 450.0, 1);

    // Fitted to the screen: a size below the minimum raised, a position past the only display
    // moved on to it, a size from a larger monitor (or a damaged file's) cut to it.
    struct Case {
        // The remembered placement, then the one expected on the 1280x800 screen. In the last case
        // x = -4000 becomes 0, and y = 300 becomes 200 because 300 + 600 would pass the bottom
        // edge at 800.
        qe::WindowPlacement remembered;
        int x, y, w, h;
    } cases[] = {
        {{5000, 5000, 300, 200, true}, 1280 - qe::kMinWindowWidth, 800 - qe::kMinWindowHeight, qe::kMinWindowWidth,
         qe::kMinWindowHeight},
        {{0, 0, 3840, 2160, true}, 0, 0, 1280, 800},
        {{0, 0, 16384, 16384, false}, 0, 0, 1280, 800},
        {{-4000, 300, 800, 600, true}, 0, 200, 800, 600},
    };
    // The cases share one window, so each starts from the placement the one before it left.
    for (const Case& c : cases) {
        SCOPED_TRACE(qe::formatWindowPlacement(c.remembered));
        view->restorePlacement(c.remembered);
        view->pollEvents();
        p = view->placement();
        ASSERT_TRUE(p.has_value());
        EXPECT_EQ(p->width, c.w);
        EXPECT_EQ(p->height, c.h);
        EXPECT_EQ(p->x, c.x);
        EXPECT_EQ(p->y, c.y);
        EXPECT_EQ(view->getFrameSize(), qe::Size(float(c.w), float(c.h)));
    }
}

// SDL_Event is a union, so the type decides which member is filled. For an axis event "what" is
// the axis and "value" its position, which has to fit 16 signed bits; for a button "what" is the
// button and "value" is ignored.
SDL_Event controller(Uint32 type, int which, int what, int value = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_CONTROLLERAXISMOTION) {
        e.caxis.which = which;
        e.caxis.axis = Uint8(what);
        e.caxis.value = Sint16(value);
    } else if (type == SDL_CONTROLLERDEVICEREMOVED) {
        e.cdevice.which = which;
    } else {
        e.cbutton.which = which;
        e.cbutton.button = Uint8(what);
    }
    return e;
}

// Real SDL events, synthetic controller ones included, through the view into the one applier: the
// mouse is finger 0, keys and pad directions hold fingers of their own at the middle of each half,
// buttons become controls, and focus is one trip to the background.
TEST_F(WindowTest, MapsMouseKeysPadAndFocusThroughTheInputApplier) {
    LifecycleApp app;
    qe::InputApplier applier(app);
    // The path under test: handleEvent turns an SDL event into input events, the sink passes them
    // on, and the applier reaches the director's listeners and the application.
    view->setInputSink([&](const qe::InputEvent& e) { applier.apply(e); });
    qe::Director* director = qe::Director::getInstance();
    director->setOpenGLView(view);
    qe::Scene* scene = qe::Scene::create();
    director->runWithScene(scene);
    director->mainLoop(1.0f / 60);
    std::vector<TouchSeen> seen;
    auto* listener = qe::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&](qe::Touch* t, qe::Event* e) {
        seen.push_back({t->getId(), e->getPhase(), t->getLocation()});
        return true;
    };
    // No handler is set for cancelled touches, so a finger that was cancelled would be missing
    // from the list instead of appearing as Ended.
    listener->onTouchEnded = [&](qe::Touch* t, qe::Event* e) { seen.push_back({t->getId(), e->getPhase(), t->getLocation()}); };
    director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, scene);
    std::vector<qe::Control::Kind> controls;
    director->getEventDispatcher()->setControlHandler([&](const qe::Control& c) { controls.push_back(c.kind); });

    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = SDL_BUTTON_LEFT;
    down.button.x = 568;  // the middle of the 1136x768 window
    down.button.y = 384;
    SDL_Event up = down;
    up.type = SDL_MOUSEBUTTONUP;
    SDL_Event repeat = key(SDLK_LEFT, true);
    repeat.key.repeat = 1;
    const int pad = 3;
    // Handed straight to the view instead of queued, so the order is exact and each result is
    // checked. The mouse, the left key, the d-pad and the stick give a begin and an end each,
    // eight touches in all. The stick is never let go: its end has to come from the loss of focus.
    for (const SDL_Event& e :
         {down, up, key(SDLK_LEFT, true), repeat, key(SDLK_LEFT, false), key(SDLK_ESCAPE, true), key(SDLK_SPACE, true),
          key(SDLK_q, true), controller(SDL_CONTROLLERBUTTONDOWN, pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT),
          controller(SDL_CONTROLLERBUTTONUP, pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT),
          controller(SDL_CONTROLLERBUTTONDOWN, pad, SDL_CONTROLLER_BUTTON_A),
          controller(SDL_CONTROLLERBUTTONDOWN, pad, SDL_CONTROLLER_BUTTON_B),
          controller(SDL_CONTROLLERBUTTONDOWN, pad, SDL_CONTROLLER_BUTTON_START),
          controller(SDL_CONTROLLERAXISMOTION, pad, SDL_CONTROLLER_AXIS_LEFTX, -8000),  // inside the dead zone
          controller(SDL_CONTROLLERAXISMOTION, pad, SDL_CONTROLLER_AXIS_LEFTX, -30000),
          window(SDL_WINDOWEVENT_FOCUS_LOST), window(SDL_WINDOWEVENT_MINIMIZED), window(SDL_WINDOWEVENT_RESTORED)})
        EXPECT_TRUE(view->handleEvent(e));

    using P = qe::Event::TouchPhase;
    qe::Vec2 o = view->getVisibleOrigin();
    qe::Size v = view->getVisibleSize();
    // An ASSERT, because the checks below index up to seen[7].
    ASSERT_EQ(seen.size(), 8u);
    EXPECT_EQ(seen[0].id, 0);
    EXPECT_EQ(seen[0].phase, P::Began);
    // The tolerance of 2 design points is one window pixel.
    EXPECT_NEAR(seen[0].at.x, 1136, 2);
    EXPECT_NEAR(seen[0].at.y, 768, 2);
    EXPECT_EQ(seen[1].phase, P::Ended);
    // The key and the stick both hold the left half, yet under different ids (base and base + 2),
    // so lifting one cannot end the other's touch.
    EXPECT_EQ(seen[2].id, qe::kKeyFingerBase) << "the repeat made no second finger";
    EXPECT_NEAR(seen[2].at.x, o.x + v.width * 0.25f, 0.5f);
    EXPECT_EQ(seen[3].id, qe::kKeyFingerBase);
    EXPECT_EQ(seen[3].phase, P::Ended);
    EXPECT_EQ(seen[4].id, qe::kKeyFingerBase + 1) << "the d-pad holds the right half";
    EXPECT_NEAR(seen[4].at.x, o.x + v.width * 0.75f, 0.5f);
    EXPECT_EQ(seen[5].phase, P::Ended);
    EXPECT_EQ(seen[6].id, qe::kKeyFingerBase + 2) << "the stick past its dead zone holds the left half";
    EXPECT_NEAR(seen[6].at.x, o.x + v.width * 0.25f, 0.5f);
    EXPECT_EQ(seen[7].id, qe::kKeyFingerBase + 2);
    EXPECT_EQ(seen[7].phase, P::Ended) << "focus lost lifts the held stick as a lift, not a cancel";
    using C = qe::Control::Kind;
    // Escape, space, A, B and Start in that order. The q key adds neither a control nor a finger.
    EXPECT_EQ(controls, (std::vector<C>{C::Back, C::Main, C::Main, C::Back, C::Pause}));
    EXPECT_EQ(app.background, 1) << "focus lost and minimised are one trip to the background";
    EXPECT_EQ(app.foreground, 1);
    // Closing the window answers false, the same signal to stop that SDL_QUIT gives through
    // pollEvents.
    SDL_Event close = window(SDL_WINDOWEVENT_CLOSE);
    EXPECT_FALSE(view->handleEvent(close));
}

}  // namespace
