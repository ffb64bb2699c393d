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
    // An expose draws a window's widgets into its buffer and an update request draws what changed; painting
    // on demand sends its paint events directly and passes.
    if (event->type() == QEvent::Expose || event->type() == QEvent::UpdateRequest) return true;
    return QObject::eventFilter(watched, event);
}
