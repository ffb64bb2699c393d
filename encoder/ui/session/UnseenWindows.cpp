#include "ui/session/UnseenWindows.h"

#include <QCoreApplication>
#include <QEvent>

CUnseenWindows::CUnseenWindows() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

CUnseenWindows::~CUnseenWindows() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool CUnseenWindows::eventFilter(QObject* watched, QEvent* event) {
    // An expose (or a paint request to a window) draws a window's widgets into its buffer and an update
    // request draws what changed; painting on demand sends its paint events to the widgets and passes.
    const QEvent::Type type = event->type();
    if (type == QEvent::Expose || type == QEvent::UpdateRequest) return true;
    if (type == QEvent::Paint && watched->isWindowType()) return true;
    return QObject::eventFilter(watched, event);
}
