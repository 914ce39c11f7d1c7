// A small X client for the window tests: waits for a top-level window by its title, asks it to
// close the way a window manager does when the close button is clicked (a WM_DELETE_WINDOW message),
// or presses and lets go of a key in it.
//   x11_window wait TITLE SECONDS   exit 0 once the window exists, 1 when it did not come in time
//   x11_window close TITLE          exit 0 when the window takes WM_DELETE_WINDOW and was asked to
//   x11_window key TITLE KEYSYM     exit 0 when the key (an X keysym name: F11, space) was sent
//   x11_window geometry TITLE       prints "x y width height" of the window on the screen
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

std::string titleOf(Display* d, Window w) {
    char* name = nullptr;
    std::string title;
    if (XFetchName(d, w, &name) && name) title = name;
    if (name) XFree(name);
    return title;
}

// Depth-first through the window tree (without a window manager the game's window is a child of
// the root; with one it sits inside a frame).
Window findByTitle(Display* d, Window under, const std::string& title, int depth) {
    if (titleOf(d, under) == title) return under;
    if (depth == 0) return 0;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, under, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) found = findByTitle(d, children[i], title, depth - 1);
    if (children) XFree(children);
    return found;
}

bool takesDelete(Display* d, Window w, Atom del) {
    Atom* protocols = nullptr;
    int count = 0;
    bool yes = false;
    if (XGetWMProtocols(d, w, &protocols, &count)) {
        for (int i = 0; i < count; ++i) yes = yes || protocols[i] == del;
        XFree(protocols);
    }
    return yes;
}

// A key press and release as the keyboard would send them to the window that has the focus.
bool sendKey(Display* d, Window w, const char* keysymName) {
    KeySym sym = XStringToKeysym(keysymName);
    KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(d, sym);
    if (!code) {
        std::fprintf(stderr, "x11_window: no key \"%s\" on this keyboard\n", keysymName);
        return false;
    }
    XEvent ev;
    std::memset(&ev, 0, sizeof ev);
    ev.xkey.display = d;
    ev.xkey.window = w;
    ev.xkey.root = DefaultRootWindow(d);
    ev.xkey.keycode = code;
    ev.xkey.same_screen = True;
    bool sent = true;
    for (int type : {KeyPress, KeyRelease}) {
        ev.xkey.type = type;
        ev.xkey.time = CurrentTime;
        sent = XSendEvent(d, w, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &ev) && sent;
    }
    XFlush(d);
    return sent;
}

// Where the window is on the screen and how large, as "x y width height".
bool printGeometry(Display* d, Window w) {
    XWindowAttributes a;
    Window child = 0;
    int x = 0, y = 0;
    if (!XGetWindowAttributes(d, w, &a) || !XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child))
        return false;
    std::printf("%d %d %d %d\n", x, y, a.width, a.height);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const bool key = argc > 3 && std::strcmp(argv[1], "key") == 0;
    const bool geometry = argc > 2 && std::strcmp(argv[1], "geometry") == 0;
    if (argc < 3 || (std::strcmp(argv[1], "wait") != 0 && std::strcmp(argv[1], "close") != 0 && !key && !geometry)) {
        std::fprintf(stderr, "usage: x11_window wait TITLE SECONDS | close TITLE | key TITLE KEYSYM | geometry TITLE\n");
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "x11_window: cannot open the display\n");
        return 2;
    }
    const std::string title = argv[2];
    int status = 1;
    if (std::strcmp(argv[1], "wait") == 0) {
        double seconds = argc > 3 ? std::atof(argv[3]) : 30;
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (status != 0 && std::chrono::steady_clock::now() < until) {
            if (findByTitle(d, DefaultRootWindow(d), title, 3)) status = 0;
            else std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (status != 0) std::fprintf(stderr, "x11_window: no window \"%s\" after %g s\n", title.c_str(), seconds);
    } else if (geometry) {
        Window w = findByTitle(d, DefaultRootWindow(d), title, 3);
        if (!w) std::fprintf(stderr, "x11_window: no window \"%s\"\n", title.c_str());
        else status = printGeometry(d, w) ? 0 : 1;
    } else if (key) {
        Window w = findByTitle(d, DefaultRootWindow(d), title, 3);
        if (!w) std::fprintf(stderr, "x11_window: no window \"%s\"\n", title.c_str());
        else status = sendKey(d, w, argv[3]) ? 0 : 1;
    } else {
        Window w = findByTitle(d, DefaultRootWindow(d), title, 3);
        Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
        Atom del = XInternAtom(d, "WM_DELETE_WINDOW", False);
        if (!w) {
            std::fprintf(stderr, "x11_window: no window \"%s\"\n", title.c_str());
        } else if (!takesDelete(d, w, del)) {
            std::fprintf(stderr, "x11_window: \"%s\" does not take WM_DELETE_WINDOW\n", title.c_str());
        } else {
            XEvent ev;
            std::memset(&ev, 0, sizeof ev);
            ev.xclient.type = ClientMessage;
            ev.xclient.window = w;
            ev.xclient.message_type = protocols;
            ev.xclient.format = 32;
            ev.xclient.data.l[0] = static_cast<long>(del);
            ev.xclient.data.l[1] = CurrentTime;
            status = XSendEvent(d, w, False, NoEventMask, &ev) ? 0 : 1;
            XFlush(d);
        }
    }
    XCloseDisplay(d);
    return status;
}
