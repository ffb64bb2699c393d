// A program run that nobody can watch (a batch run on the offscreen platform) paints nothing: no window is
// drawn into its back buffer when it is exposed or updated. Drawing on demand (QWidget::grab, render) still
// draws, and nothing else about the windows changes: they are shown, active and focused as always.
#pragma once

#include <QObject>

class CUnseenWindows : public QObject {
public:
    // Installed on the application for as long as the object lives.
    CUnseenWindows();
    ~CUnseenWindows() override;

    CUnseenWindows(const CUnseenWindows&) = delete;
    CUnseenWindows& operator=(const CUnseenWindows&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
