#include "ui/files/QtFileDialogPresenter.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QStringList>
#include <QTreeView>
#include <cstdio>

#include "ui/dialogs/Unattended.h"
#include "ui/drawing/UiText.h"

namespace {

// "desc (p1 p2)": Qt reads the patterns from the last parentheses and, with the details hidden, shows only
// the description, which may carry patterns of its own.
QString NameFilter(const FileFilter& filter) {
    QStringList patterns = UiText(filter.pattern).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& p : patterns) p = p.trimmed();
    return UiText(filter.description) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

// Every column of the detail view as wide as its widest text, heading included, so that no name, size, type
// or date is cut, and a list wider than the dialog scrolls. The last column does not stretch: a stretched
// one takes the room that is left, which on a first run (no saved widths) is less than its dates need.
// The places beside the list keep their names whole too.
void FitColumns(QFileDialog& dialog) {
    if (auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = view->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
    }
    if (QAbstractItemView* places = dialog.findChild<QAbstractItemView*>(QStringLiteral("sidebar"))) {
        places->setMinimumWidth(places->sizeHintForColumn(0) + 2 * places->frameWidth());
    }
}

} // namespace

std::unique_ptr<QFileDialog> BuildFileDialog(const FileDialogRequest& request) {
    auto dialog = std::make_unique<QFileDialog>(request.parent, UiText(request.title));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setOption(QFileDialog::ReadOnly, false);
    // A file chosen to save into is asked about, where need be, when it is written: not here as well.
    dialog->setOption(QFileDialog::DontConfirmOverwrite, request.save);
    dialog->setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (request.save) {
        dialog->setFileMode(QFileDialog::AnyFile);
    } else if (request.flags & OFN_ALLOWMULTISELECT) {
        dialog->setFileMode(QFileDialog::ExistingFiles);
    } else {
        dialog->setFileMode((request.flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    }
    dialog->setFilter(dialog->filter() & ~QDir::CaseSensitive);
    QStringList filters;
    for (const FileFilter& filter : request.filters) filters << NameFilter(filter);
    dialog->setNameFilters(filters);
    if (!filters.isEmpty()) dialog->selectNameFilter(filters.front());
    if (!request.directory.empty()) dialog->setDirectory(QFile::decodeName(request.directory.c_str()));
    if (!request.selection.empty()) {
        const QFileInfo selection(QFile::decodeName(request.selection.c_str()));
        if (selection.isAbsolute() && selection.dir().exists()) dialog->setDirectory(selection.dir());
        dialog->selectFile(selection.fileName());
    }
    FitColumns(*dialog);
    return dialog;
}

FileDialogAnswer FileDialogResult(const QFileDialog& dialog, int result) {
    FileDialogAnswer answer;
    if (result != QDialog::Accepted) return answer;
    for (const QString& path : dialog.selectedFiles()) answer.paths.push_back(QFile::encodeName(path).toStdString());
    answer.ok = !answer.paths.empty();
    return answer;
}

FileDialogPresenter MakeQtFileDialogPresenter(QtFileDialogOptions options) {
    return [options](const FileDialogRequest& request) {
        const bool interactive = !IsUnattended() && options.interactive.value_or(QGuiApplication::platformName() !=
                                                                                 QLatin1String("offscreen"));
        if (!interactive) {
            std::fprintf(stderr, "%s: no file can be chosen without a display\n", request.title.c_str());
            return FileDialogAnswer{};
        }
        const auto dialog = BuildFileDialog(request);
        const int result = dialog->exec();
        return FileDialogResult(*dialog, result);
    };
}
