#include "qorcore/ui/WindowWalker.h"

#include <QPointer>
#include <QWidget>

namespace {

void WalkChildren(QWidget* parent, quint32 value, WindowWalkerCallback* callback)
{
    // The callback may add or remove controls: the list is taken first and a child gone meanwhile is skipped.
    const QList<QWidget*> children = parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    QList<QPointer<QWidget>> guarded(children.begin(), children.end());
    for (const QPointer<QWidget>& child : guarded) {
        if (!child || child->isWindow())
            continue;
        callback->walk(child, value);
        if (child)
            WalkChildren(child, value, callback);
    }
}

} // namespace

int WindowWalker::walk(QWidget* window, quint32 value, WindowWalkerCallback* callback)
{
    if (!window || !callback)
        return 0;
    WalkChildren(window, value, callback);
    return 1;
}
