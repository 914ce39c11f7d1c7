#pragma once
// The drawing surface as the director sees it: frame size in pixels, design resolution with its
// policy, visible rectangle. Backends (SDL window, offscreen GL, null) derive from it in
// engine/platform; the entry point registers a factory so the game can ask for a view by name.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"
#include "engine/scene/InputEvent.h"

namespace qe {

class Node;
class Renderer;

enum class ResolutionPolicy {
    NoBorder,  // scale = max(frameW / designW, frameH / designH); the excess is cropped
    // scale = min(frameW / designW, frameH / designH): the whole design area is on screen, centred,
    // and the visible rectangle reaches past it on the longer axis (its origin goes negative there).
    // A scene fills the extra room with its backdrop.
    Expand,
};

// Edges of the frame that a phone's notch, rounded corners or home bar cover, in frame pixels.
struct SafeInsets {
    float top = 0, right = 0, bottom = 0, left = 0;
    bool operator==(const SafeInsets& o) const {
        return top == o.top && right == o.right && bottom == o.bottom && left == o.left;
    }
};

class View : public Ref {
public:
    // Builds a view through the registered factory (see setFactory), autoreleased like any create();
    // nullptr (logged) without a factory. The factory returns a fresh view holding one reference.
    static View* create(const std::string& name);
    using Factory = std::function<View*(const std::string& name)>;
    static void setFactory(Factory factory);

    explicit View(const std::string& name) : name_(name) {}
    const std::string& getName() const { return name_; }

    // Sizes that are not positive are logged and ignored. A new size of the director's view tells the
    // scenes (Director::viewResized), whoever changes it: the window, the browser page or a script.
    void setFrameSize(float w, float h);
    Size getFrameSize() const { return frameSize_; }
    void setDesignResolutionSize(float w, float h, ResolutionPolicy policy);
    Size getDesignResolutionSize() const { return designSize_; }
    ResolutionPolicy getResolutionPolicy() const { return policy_; }
    // The part of the design area on screen, and its lower-left corner in design points.
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    // The covered edges of the frame (zero where nothing covers the screen). With the expand policy
    // the design area is fitted into the rest, and the visible rectangle still reaches the frame's
    // edges, so scenery runs under the covered strips while whatever sits in the design area, or
    // hangs from the safe rectangle, stays clear of them. Negative or non-finite insets are logged
    // and ignored; insets leaving less than a pixel count as none. A change tells the scenes as a new
    // frame size does.
    void setSafeInsets(SafeInsets insets);
    SafeInsets getSafeInsets() const { return insets_; }
    // The part of the visible rectangle clear of the insets, in design points.
    Size getSafeSize() const;
    Vec2 getSafeOrigin() const;
    // Design points to frame pixels.
    float getScale() const { return scale_; }
    // A frame pixel (origin top-left, y down) to design points (y up).
    Vec2 frameToDesign(Vec2 pixel) const;

    // The renderer that draws into this view, or nullptr for a view without GL.
    virtual Renderer* getRenderer() { return nullptr; }
    // Step 5 of a frame: draws the tree under root into the frame (projection of the design area with
    // the resolution policy, then root->visit). Nothing for a view without GL.
    virtual void drawScene(Node* root) {}
    // Shows the drawn frame (swap buffers); nothing for views without a screen, nor after a frame
    // that was not drawn again (lastFrameSkipped).
    virtual void present() {}
    // Reads platform events and hands them to the director; false once the user asked to quit.
    virtual bool pollEvents() { return true; }
    virtual void end() {}
    // Where the view's input goes: the platform's applier (engine/platform/InputApplier.h) sets it.
    // Without one, events are dropped.
    using InputSink = std::function<void(const InputEvent&)>;
    void setInputSink(InputSink sink) { inputSink_ = std::move(sink); }
    void emitInput(const InputEvent& e) {
        if (inputSink_) inputSink_(e);
    }
    // A desktop window switches between a window and the whole screen; other views cannot.
    virtual void toggleFullscreen() {}
    virtual bool canGoFullscreen() const { return false; }
    virtual bool isFullscreen() const { return false; }
    // True where the player may quit the app from inside the game (desktop and headless runs); a
    // phone or a browser page is left through the system instead.
    virtual bool canQuitFromGame() const { return true; }

    // Saves the frame last drawn (what the player sees) as a PNG; false for a view that draws nothing.
    virtual bool saveFrame(const std::string& pngPath) { return false; }
    // Draw calls of the frame last drawn; 0 without a renderer, and 0 for a frame not sent.
    virtual unsigned lastDrawCalls() const { return 0; }
    // True when the last drawScene found the frame unchanged and the view still showing it: nothing
    // was sent to GL, and present() has nothing new to show.
    virtual bool lastFrameSkipped() const { return false; }

    // drawScene with its wall time recorded, so the headless runner can report update and draw apart.
    // The director draws through this.
    void drawSceneTimed(Node* root) {
        auto start = std::chrono::steady_clock::now();
        drawScene(root);
        lastDrawSeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // Seconds the last drawSceneTimed took; negative until a frame was drawn through it.
    double lastDrawSeconds() const { return lastDrawSeconds_; }

private:
    void updateScale();
    std::string name_;
    struct SafeSpan {
        float x, y, w, h;  // frame pixels, y up from the bottom edge
    };
    SafeSpan safeSpan() const;
    void tellDirector(bool changed);
    Size frameSize_{2272, 1536};
    SafeInsets insets_;
    Size designSize_{2272, 1536};
    ResolutionPolicy policy_ = ResolutionPolicy::NoBorder;
    float scale_ = 1;
    double lastDrawSeconds_ = -1;
    InputSink inputSink_;
};

}  // namespace qe
