// The one instance of a window class: created and loaded on first use, shown inside the main
// window's client area, gone when it is unloaded. A window's show and unload functions are
// built on it:
//
//   void frmMyWindow_Show() { kiv::windows::SingleWindow<frmMyWindow>::show(); }
//   void frmMyWindow_Unload() { kiv::windows::SingleWindow<frmMyWindow>::close(); }
#pragma once

#include "shell/windows/child_windows.h"

#include <QPoint>
#include <QPointer>
#include <optional>
#include <type_traits>
#include <utility>

namespace kiv::windows {

template <class W>
class SingleWindow {
public:
    // The window, or null while none is loaded (a deleted window is gone at once).
    static W* instance() { return slot().data(); }
    static bool loaded() { return !slot().isNull(); }

    // How most windows are made and loaded: a new W that is deleted when it is closed, then
    // its Form_Load().
    static W* newDeletedOnClose()
    {
        auto* w = new W;
        w->setAttribute(Qt::WA_DeleteOnClose);
        return w;
    }
    static void formLoad(W* w) { w->Form_Load(); }

    // The window. When there is none, make() creates it, it becomes the one window, and then
    // load(w) runs; *created tells whether it did.
    template <class Make, class Load>
        requires std::is_invocable_r_v<W*, Make&> && std::is_invocable_v<Load&, W*>
    static W* create(Make&& make, Load&& load, bool* created = nullptr)
    {
        const bool fresh = slot().isNull();
        if (fresh) {
            slot() = make();
            load(slot().data());
        }
        if (created)
            *created = fresh;
        return slot().data();
    }
    template <class Make>
        requires std::is_invocable_r_v<W*, Make&>
    static W* create(Make&& make)
    {
        return create(make, [](W*) {});
    }

    // Creates the window when there is none and shows it inside the client area, raised and
    // active. place (a point, or a function of the window giving one) places a window just
    // created in client-area coordinates; a shown one stays where it is.
    template <class Make, class Load, class Place = std::nullopt_t>
    static W* show(Make&& make, Load&& load, Place place = std::nullopt)
    {
        bool created = false;
        W* w = create(make, load, &created);
        showChildWindow(w, created ? placeOf(place, w) : std::nullopt);
        return w;
    }
    static W* show(std::optional<QPoint> topLeft = std::nullopt)
    {
        return show(&newDeletedOnClose, &formLoad, topLeft);
    }

    // Creates the window when there is none and shows and raises it as it is (showWindow of
    // the registry hands it to the client area); activate makes it the active window, too.
    template <class Make, class Load>
    static W* raise(Make&& make, Load&& load, bool activate = true)
    {
        W* w = create(make, load);
        w->show();
        w->raise();
        if (activate)
            w->activateWindow();
        return w;
    }
    static W* raise(bool activate = true) { return raise(&newDeletedOnClose, &formLoad, activate); }

    // Closes the window when there is one; a window deleted on close is unloaded by it.
    static void close()
    {
        if (W* w = instance())
            w->close();
    }
    // Closes the window when there is one and deletes it.
    static void unload()
    {
        if (W* w = instance()) {
            w->close();
            delete instance();
        }
    }
    // Deletes the window when there is one, after before(w) instead of a close.
    template <class Before>
    static void unload(Before&& before)
    {
        if (W* w = instance()) {
            before(w);
            delete instance();
        }
    }

    // w is the one window from now on (null: none), for a window that names itself when built.
    static void adopt(W* w) { slot() = w; }

private:
    static QPointer<W>& slot()
    {
        static QPointer<W> w;
        return w;
    }
    template <class Place>
    static std::optional<QPoint> placeOf(Place& place, W* w)
    {
        if constexpr (std::is_invocable_v<Place&, W*>)
            return place(w);
        else
            return place;
    }
};

} // namespace kiv::windows
