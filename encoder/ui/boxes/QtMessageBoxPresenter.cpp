/*
 * Shows the platform's message box requests as QMessageBox windows. The style bits are mapped to
 * Qt buttons and an icon, the box runs modally, and the clicked button is mapped back to the
 * platform's ID. When the program runs unattended or without a display, the request is printed to
 * stderr as one line and answered with its default button.
 */
#include "ui/boxes/QtMessageBoxPresenter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <cstdio>
#include <string>
#include <vector>

#include "ui/dialogs/Unattended.h"
#include "ui/drawing/UiText.h"

namespace {

std::vector<QMessageBox::StandardButton> ButtonsOf(plat::UINT style) {
    using B = QMessageBox;
    // Only the button-set bits count; MB_OK and any set not listed give a single OK button.
    switch (style & plat::MB_TYPEMASK) {
    case plat::MB_OKCANCEL:
        return {B::Ok, B::Cancel};
    case plat::MB_ABORTRETRYIGNORE:
        return {B::Abort, B::Retry, B::Ignore};
    case plat::MB_YESNOCANCEL:
        return {B::Yes, B::No, B::Cancel};
    case plat::MB_YESNO:
        return {B::Yes, B::No};
    case plat::MB_RETRYCANCEL:
        return {B::Retry, B::Cancel};
    default:
        return {B::Ok};
    }
}

QMessageBox::Icon IconOf(plat::UINT style) {
    switch (style & plat::MB_ICONMASK) {
    case plat::MB_ICONHAND:
        return QMessageBox::Critical;
    case plat::MB_ICONQUESTION:
        return QMessageBox::Question;
    case plat::MB_ICONEXCLAMATION:
        return QMessageBox::Warning;
    case plat::MB_ICONASTERISK:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

int IdOf(QMessageBox::StandardButton button) {
    switch (button) {
    case QMessageBox::Ok:
        return plat::IDOK;
    case QMessageBox::Cancel:
        return plat::IDCANCEL;
    case QMessageBox::Abort:
        return plat::IDABORT;
    case QMessageBox::Retry:
        return plat::IDRETRY;
    case QMessageBox::Ignore:
        return plat::IDIGNORE;
    case QMessageBox::Yes:
        return plat::IDYES;
    case QMessageBox::No:
        return plat::IDNO;
    default:
        // 0 marks a Qt button with no platform ID, which MessageBoxAnswer takes as no answer.
        return 0;
    }
}

// The program's main window, shown or not yet; null when it has none.
QWidget* MainWindow() {
    // A visible main window wins; otherwise the first hidden one found is kept as the fallback.
    QWidget* hidden = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow*>(window) == nullptr) continue;
        if (window->isVisible()) return window;
        if (hidden == nullptr) hidden = window;
    }
    return hidden;
}

std::string OneLine(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return text;
}

} // namespace

std::unique_ptr<QMessageBox> BuildMessageBox(const plat::MessageBoxRequest& request, QWidget* parent) {
    auto box = std::make_unique<QMessageBox>(parent);
    box->setWindowTitle(UiText(request.caption));
    box->setText(UiText(request.text));
    // Plain text keeps Qt from treating a message that looks like markup as rich text.
    box->setTextFormat(Qt::PlainText);
    box->setIcon(IconOf(request.style));
    const auto buttons = ButtonsOf(request.style);
    for (QMessageBox::StandardButton b : buttons) box->addButton(b);
    const int chosen = plat::DefaultButton(request.style);
    for (QMessageBox::StandardButton b : buttons) {
        if (IdOf(b) == chosen) box->setDefaultButton(b);
        if (b == QMessageBox::Cancel) box->setEscapeButton(b);
    }
    // With one button, Escape closes the box as that button, for example the OK of an MB_OK box.
    if (buttons.size() == 1) box->setEscapeButton(buttons.front());
    return box;
}

int MessageBoxAnswer(const QMessageBox& box, const plat::MessageBoxRequest& request) {
    if (QAbstractButton* clicked = box.clickedButton()) {
        if (const int id = IdOf(box.standardButton(clicked)); id != 0) return id;
    }
    // No mapped button was clicked, as when the box is closed some other way. A box offering
    // Cancel then answers IDCANCEL; any other box, for example MB_YESNO, gives the style's default
    // button.
    for (QMessageBox::StandardButton b : ButtonsOf(request.style)) {
        if (b == QMessageBox::Cancel) return plat::IDCANCEL;
    }
    return plat::DefaultButton(request.style);
}

plat::MessageBoxPresenter MakeQtMessageBoxPresenter(QtMessageBoxOptions options) {
    return [options](const plat::MessageBoxRequest& request) {
        // An explicit options.interactive decides; without it, Qt's offscreen platform counts as
        // non-interactive, and unattended runs are never interactive.
        const bool interactive = !IsUnattended() && options.interactive.value_or(QGuiApplication::platformName() !=
                                                                                 QLatin1String("offscreen"));
        if (!interactive) {
            std::fprintf(stderr, "%s%s: %s\n", options.linePrefix.c_str(), request.caption.c_str(),
                         OneLine(request.text).c_str());
            return plat::DefaultButton(request.style);
        }
        // The owner widget comes first, then the main window, then whatever window is active; a
        // null parent leaves the box without an owner.
        QWidget* parent = options.ownerWidget ? options.ownerWidget(request.owner) : nullptr;
        // A box belongs to the main window, centred on it, wherever the call comes from.
        if (parent == nullptr) parent = MainWindow();
        if (parent == nullptr) parent = QApplication::activeWindow();
        const auto box = BuildMessageBox(request, parent);
        box->exec();
        return MessageBoxAnswer(*box, request);
    };
}
