// A bare X server, such as the virtual one the GUI tests run on, has no window
// manager, so it has never seen the window-manager atoms (WM_PROTOCOLS and
// friends) that JUCE only looks up and never creates. JUCE then sends them as
// atom 0 and the server rejects the new window, ending the program. Creating
// them before JUCE connects gives the tests what every desktop has. The
// connection stays open for the whole run: the server forgets its atoms when
// its last client leaves.

#include <X11/Xlib.h>

#include <initializer_list>

namespace
{
struct WindowManagerAtoms
{
    WindowManagerAtoms()
    {
        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return;

        for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                                  "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                                  "_NET_FRAME_EXTENTS" })
            XInternAtom (display, name, False);
        XSync (display, False);
    }

    Display* display = nullptr;   // deliberately never closed (see above)
};

const WindowManagerAtoms windowManagerAtoms;
} // namespace
