// Qt's file dialog as the presenter builds it from a request: title, modes, the filters in order with the
// first selected, the start directory, and patterns that match file names without regard to case. With
// nobody to answer, the presenter cancels at once.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>
#include <algorithm>

#include "Screenshot.h"
#include "TempDir.h"
#include "ui/dialogs/Unattended.h"
#include "ui/drawing/UiText.h"
#include "ui/files/QtFileDialogPresenter.h"

namespace {

FileDialogRequest SourceRequest(const std::string& directory) {
    FileDialogRequest request;
    request.title = "Choose Source File";
    request.filters = {{"WAV files (*.WAV)", "*.WAV"}, {"AU files (*.AU)", "*.AU"}, {"All (*.*)", "*.*"}};
    request.directory = directory;
    request.flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST;
    return request;
}

// The names the dialog lists in its directory once it has read it.
QStringList Listed(QFileDialog& dialog) {
    auto* model = dialog.findChild<QFileSystemModel*>();
    if (model == nullptr) return {};
    const QModelIndex root = model->index(dialog.directory().absolutePath());
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->rowCount(root) > 0 && !model->canFetchMore(root); }, 5000));
    QTest::qWait(50);
    QStringList names;
    for (int row = 0; row < model->rowCount(root); ++row) names << model->index(row, 0, root).data().toString();
    names.sort();
    return names;
}

TEST(QtFileDialog, BuiltFromTheRequestWithPatternsThatIgnoreCase) {
    TempDir dir;
    for (const char* name : {"talk.wav", "LOUD.WAV", "Mixed.Wav", "notes.txt", "talk.au"}) dir.Write(name, {1});
    const auto dialog = BuildFileDialog(SourceRequest(dir.Path()));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Choose Source File"));
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(dialog->directory().absolutePath(), UiText(dir.Path()));
    ASSERT_EQ(dialog->nameFilters().size(), 3);
    // The user sees the descriptions as the list gives them, the first selected.
    EXPECT_EQ(dialog->selectedNameFilter().toStdString(), "WAV files (*.WAV)");
    dialog->show();
    EXPECT_EQ(Listed(*dialog), (QStringList{"LOUD.WAV", "Mixed.Wav", "talk.wav"}));
    SaveScreenshot(*dialog);

    dialog->selectNameFilter(dialog->nameFilters()[1]);
    EXPECT_EQ(Listed(*dialog), (QStringList{"talk.au"}));
}

TEST(QtFileDialog, ASaveDialogStartsWithTheNamedFileAndEveryColumnFitsItsText) {
    TempDir dir;
    dir.Write("talk.qd", std::vector<std::uint8_t>(12345, 1));
    dir.Write("a recording with a much longer name than most.qd", {1});
    FileDialogRequest request;
    request.title = "Choose Destination File";
    request.filters = {{"QD files (*.QD)", "*.QD"}, {"All (*.*)", "*.*"}};
    request.flags = OFN_HIDEREADONLY;
    request.save = true;
    request.selection = dir.File("talk.qd");
    const auto dialog = BuildFileDialog(request);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::AnyFile);
    // Whether an existing file is replaced is asked when it is written.
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
    EXPECT_EQ(dialog->directory().absolutePath(), UiText(dir.Path()));
    dialog->show();
    EXPECT_EQ(Listed(*dialog).size(), 2);
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), QStringLiteral("talk.qd"));
    QStringList accept;
    for (QAbstractButton* button : dialog->findChild<QDialogButtonBox*>()->buttons()) {
        if (dialog->findChild<QDialogButtonBox*>()->buttonRole(button) == QDialogButtonBox::AcceptRole) {
            accept << button->text();
        }
    }
    EXPECT_EQ(accept, QStringList{QStringLiteral("&Save")});
    // A list's own measure of a column: the widest of its cells.
    QAbstractItemView* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(view, nullptr);
    QApplication::processEvents();
    const QHeaderView* header = static_cast<QTreeView*>(view)->header();
    for (int column = 0; column < header->count(); ++column) {
        if (header->isSectionHidden(column)) continue;
        const int text = std::max(view->sizeHintForColumn(column), header->sectionSizeHint(column));
        EXPECT_GE(header->sectionSize(column), text)
            << header->model()->headerData(column, Qt::Horizontal).toString().toStdString();
    }
    QAbstractItemView* places = dialog->findChild<QAbstractItemView*>(QStringLiteral("sidebar"));
    ASSERT_NE(places, nullptr);
    EXPECT_GE(places->viewport()->width(), places->sizeHintForColumn(0));
    SaveScreenshot(*dialog);
}

TEST(QtFileDialog, ModesFollowTheFlags) {
    FileDialogRequest request = SourceRequest("");
    request.flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_ALLOWMULTISELECT;
    EXPECT_EQ(BuildFileDialog(request)->fileMode(), QFileDialog::ExistingFiles);
    request.flags = OFN_HIDEREADONLY;
    EXPECT_EQ(BuildFileDialog(request)->fileMode(), QFileDialog::AnyFile);
}

TEST(QtFileDialog, TheChosenFilesComeBackAsTheFileSystemNamesThem) {
    TempDir dir;
    const std::string name = dir.Write("two words\nand a line.wav", {1});
    const auto dialog = BuildFileDialog(SourceRequest(dir.Path()));
    dialog->selectFile(QFile::decodeName(name.c_str()));
    EXPECT_EQ(FileDialogResult(*dialog, QDialog::Accepted).paths, std::vector<std::string>{name});
    EXPECT_FALSE(FileDialogResult(*dialog, QDialog::Rejected).ok);
}

TEST(QtFileDialog, WithNobodyToAnswerTheChoiceIsCancelledAtOnce) {
    const FileDialogAnswer answer = MakeQtFileDialogPresenter()(SourceRequest(""));
    EXPECT_FALSE(answer.ok);
    EXPECT_TRUE(answer.paths.empty());
    // Once the program is unattended (told to end), even an interactive presenter opens no dialog.
    SetUnattended(true);
    testing::internal::CaptureStderr();
    const FileDialogAnswer unattended = MakeQtFileDialogPresenter({true})(SourceRequest(""));
    const std::string err = testing::internal::GetCapturedStderr();
    SetUnattended(false);
    EXPECT_FALSE(unattended.ok);
    EXPECT_NE(err.find("no file can be chosen"), std::string::npos) << err;
}

} // namespace
