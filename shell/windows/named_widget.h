// A child widget with its object name (the name tests and the rights find it by).
#pragma once

#include <QString>
#include <QWidget>
#include <utility>

namespace kiv::windows {

template <class T, class... A>
T* makeNamed(QWidget* parent, const char* name, A&&... args)
{
    T* w = new T(std::forward<A>(args)..., parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

} // namespace kiv::windows
