// Files dropped on the window: the first that the encoding view takes as its source.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "app/MainFrame.h"

void CMainFrame::OnDropFiles(const QStringList& paths) {
    // A running or drawing view must keep its source.
    if (!IsEncodingView() || IsBusy()) return;
    for (const QString& path : paths) {
        if (path.right(4).compare(QLatin1String(".scr"), Qt::CaseInsensitive) == 0) continue;
        m_encodingView->SetSourceFile(path.toStdString());
        if (!m_encodingView->NeedsSourceFile()) break;
    }
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event) {
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) paths << url.toLocalFile();
    }
    OnDropFiles(paths);
    event->acceptProposedAction();
}
