// X11 windows of another process through libxcb: _NET_WM_PID, _NET_WM_NAME / WM_NAME,
// WM_DELETE_WINDOW and _NET_WM_STATE_ABOVE.
#include "platform/eagle_host/process_windows.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace kiv::eaglehost {
namespace {

// Owns the connection and closes it at the end. Replies and errors from xcb are malloc'ed blocks
// that each method frees itself. Every request made here waits for the server's answer before the
// method goes on.
class X11Windows : public WindowSystem {
public:
    // The atoms are looked up once, because their numbers stay the same for the life of the
    // connection.
    X11Windows(xcb_connection_t* c, xcb_window_t root) : m_c(c), m_root(root)
    {
        m_pid = atom("_NET_WM_PID");
        m_netName = atom("_NET_WM_NAME");
        m_utf8 = atom("UTF8_STRING");
        m_protocols = atom("WM_PROTOCOLS");
        m_delete = atom("WM_DELETE_WINDOW");
        m_state = atom("_NET_WM_STATE");
        m_above = atom("_NET_WM_STATE_ABOVE");
    }
    ~X11Windows() override { xcb_disconnect(m_c); }

    std::vector<ProcessWindow> windowsOf(int64_t pid) override
    {
        std::vector<ProcessWindow> out;
        if (pid <= 0)
            return out;
        // Top-level windows, and one level below them for window managers that reparent.
        for (xcb_window_t w : children(m_root)) {
            // A window with a process id of its own settles the matter, even if the id is another
            // process's; only windows without one, such as a window manager's frames, are searched
            // one level deeper.
            if (collect(w, pid, out))
                continue;
            for (xcb_window_t inner : children(w))
                collect(inner, pid, out);
        }
        return out;
    }

    bool close(int64_t window) override
    {
        xcb_client_message_event_t ev;
        // The event goes out as raw bytes, so unused fields must be zero rather than stack
        // contents.
        std::memset(&ev, 0, sizeof ev);
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 32;
        ev.window = xcb_window_t(window);
        ev.type = m_protocols;
        ev.data.data32[0] = m_delete;
        ev.data.data32[1] = XCB_CURRENT_TIME;
        // With an empty event mask the server delivers the event to the client that created the
        // window. True therefore means that the server accepted the request; the program may still
        // ask its user or stay open.
        return send(xcb_window_t(window), ev, XCB_EVENT_MASK_NO_EVENT);
    }

    bool raise(int64_t window) override { return stack(window, XCB_STACK_MODE_ABOVE); }
    bool lower(int64_t window) override { return stack(window, XCB_STACK_MODE_BELOW); }

    bool setTopmost(int64_t window, int mode) override
    {
        // Modes other than -1 and 0 leave the "above" state alone and go straight to the raise
        // below.
        if (mode == -1 || mode == 0) {
            xcb_client_message_event_t ev;
            std::memset(&ev, 0, sizeof ev);
            ev.response_type = XCB_CLIENT_MESSAGE;
            ev.format = 32;
            ev.window = xcb_window_t(window);
            ev.type = m_state;
            ev.data.data32[0] = mode == -1 ? 1 : 0; // add / remove
            ev.data.data32[1] = m_above;
            // State changes of a mapped window are the window manager's business. It listens on
            // the root window with these two masks, so the message goes there and names the window
            // in ev.window.
            if (!send(m_root, ev, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY))
                return false;
        }
        // Mode 0 only removes the state and keeps the present stacking; -1 also raises the window.
        return mode == 0 ? true : raise(window);
    }

private:
    xcb_atom_t atom(const char* name)
    {
        // The 0 asks the server to create the atom if it does not exist yet, so XCB_ATOM_NONE
        // results only from a failed request.
        auto* r = xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
        std::free(r);
        return a;
    }

    std::vector<xcb_window_t> children(xcb_window_t w)
    {
        std::vector<xcb_window_t> out;
        auto* r = xcb_query_tree_reply(m_c, xcb_query_tree(m_c, w), nullptr);
        if (!r)
            return out;
        const xcb_window_t* kids = xcb_query_tree_children(r);
        // The child list lies inside the reply, so it is copied before the reply is freed.
        out.assign(kids, kids + xcb_query_tree_children_length(r));
        std::free(r);
        return out;
    }

    QString property(xcb_window_t w, xcb_atom_t name, xcb_atom_t type, bool utf8)
    {
        // The length counts 32-bit units: 1024 of them cap a title at 4096 bytes.
        auto* r = xcb_get_property_reply(m_c, xcb_get_property(m_c, 0, w, name, type, 0, 1024), nullptr);
        QString s;
        // An absent property comes back with format 0 and leaves the string empty, which sends
        // collect to its fallback title.
        if (r && r->format == 8) {
            const int len = xcb_get_property_value_length(r);
            const char* v = static_cast<const char*>(xcb_get_property_value(r));
            s = utf8 ? QString::fromUtf8(v, len) : QString::fromLatin1(v, len);
        }
        std::free(r);
        return s;
    }

    // Adds w when it belongs to pid; true when w carries a process id at all.
    bool collect(xcb_window_t w, int64_t pid, std::vector<ProcessWindow>& out)
    {
        auto* r = xcb_get_property_reply(m_c, xcb_get_property(m_c, 0, w, m_pid, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        bool hasPid = false;
        int64_t owner = 0;
        // The value length is in bytes, so one 32-bit process id needs 4.
        if (r && r->format == 32 && xcb_get_property_value_length(r) >= 4) {
            hasPid = true;
            owner = *static_cast<const uint32_t*>(xcb_get_property_value(r));
        }
        std::free(r);
        if (!hasPid || owner != pid)
            return hasPid;
        QString title = property(w, m_netName, m_utf8, true);
        // Older programs set only WM_NAME, whose STRING type is Latin-1 rather than UTF-8.
        if (title.isEmpty())
            title = property(w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, false);
        // A window without a title is left out of the list but still reported as carrying an id,
        // so its children are not searched.
        if (!title.isEmpty())
            out.push_back({int64_t(w), title});
        return true;
    }

    bool send(xcb_window_t dest, const xcb_client_message_event_t& ev, uint32_t mask)
    {
        auto cookie = xcb_send_event_checked(m_c, 0, dest, mask, reinterpret_cast<const char*>(&ev));
        // Waits until the server has handled the request; a null result means no error, for
        // instance that the window still exists.
        xcb_generic_error_t* err = xcb_request_check(m_c, cookie);
        const bool ok = !err;
        std::free(err);
        return ok;
    }

    bool stack(int64_t window, uint32_t mode)
    {
        const uint32_t values[] = {mode};
        auto cookie = xcb_configure_window_checked(m_c, xcb_window_t(window), XCB_CONFIG_WINDOW_STACK_MODE, values);
        xcb_generic_error_t* err = xcb_request_check(m_c, cookie);
        const bool ok = !err;
        std::free(err);
        return ok;
    }

    xcb_connection_t* m_c;
    xcb_window_t m_root;
    xcb_atom_t m_pid = 0, m_netName = 0, m_utf8 = 0, m_protocols = 0, m_delete = 0, m_state = 0, m_above = 0;
};

} // namespace

std::unique_ptr<WindowSystem> makeX11WindowSystem(const QString& display)
{
    // Kept in a variable because xcb_connect reads the bytes through a bare pointer.
    const QByteArray name = display.toLocal8Bit();
    int screenNumber = 0;
    // Also yields the screen number from the display name: ":0.1" gives 1.
    xcb_connection_t* c = xcb_connect(display.isEmpty() ? nullptr : name.constData(), &screenNumber);
    if (!c || xcb_connection_has_error(c)) {
        // A connection in the error state is still an allocated object and has to be released.
        if (c)
            xcb_disconnect(c);
        return nullptr;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Screens can only be reached one after another; rem drops to 0 when the list ends before the
    // wanted screen.
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem) {
        xcb_disconnect(c);
        return nullptr;
    }
    // From here the object owns the connection and its destructor disconnects.
    return std::make_unique<X11Windows>(c, it.data->root);
}

} // namespace kiv::eaglehost
