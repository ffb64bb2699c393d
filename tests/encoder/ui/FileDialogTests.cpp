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
#include <QScrollBar>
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

// The names the dialog lists in its directory, sorted. The list is read on a thread of the model's own and
// filtered as rows come in: the names are read again until they are the expected ones (at most 5 s), and
// the last ones seen are returned.
QStringList Listed(QFileDialog& dialog, const QStringList& expected) {
    auto* model = dialog.findChild<QFileSystemModel*>();
    if (model == nullptr) return {};
    QStringList names;
    (void)QTest::qWaitFor(
        [&] {
            const QModelIndex root = model->index(dialog.directory().absolutePath());
            names.clear();
            for (int row = 0; row < model->rowCount(root); ++row) names << model->index(row, 0, root).data().toString();
            names.sort();
            return names == expected;
        },
        5000);
    return names;
}

// A list's own measure of a column: the widest of its cells. The widths follow the rows as they come in,
// so the check waits (at most 5 s) for every column to fit before it says which do not.
void ExpectEveryColumnFits(QFileDialog& dialog) {
    auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(tree, nullptr);
    const QAbstractItemView* view = tree;
    const QHeaderView* header = tree->header();
    const auto needs = [&](int column) {
        return std::max(view->sizeHintForColumn(column), header->sectionSizeHint(column));
    };
    const auto everyColumnFits = [&] {
        for (int column = 0; column < header->count(); ++column) {
            if (!header->isSectionHidden(column) && header->sectionSize(column) < needs(column)) return false;
        }
        return true;
    };
    (void)QTest::qWaitFor(everyColumnFits, 5000);
    for (int column = 0; column < header->count(); ++column) {
        if (header->isSectionHidden(column)) continue;
        EXPECT_GE(header->sectionSize(column), needs(column))
            << header->model()->headerData(column, Qt::Horizontal).toString().toStdString();
    }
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
    const QStringList matching{"LOUD.WAV", "Mixed.Wav", "talk.wav"};
    EXPECT_EQ(Listed(*dialog, matching), matching);
    SaveScreenshot(*dialog);

    dialog->selectNameFilter(dialog->nameFilters()[1]);
    EXPECT_EQ(Listed(*dialog, {"talk.au"}), QStringList{"talk.au"});
}

TEST(QtFileDialog, ASaveDialogStartsWithTheNamedFileAndEveryColumnFitsItsText) {
    TempDir dir;
    const QStringList names{"a recording with a much longer name than most.qd", "talk.qd"};
    dir.Write("talk.qd", std::vector<std::uint8_t>(12345, 1));
    dir.Write(names[0].toStdString(), {1});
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
    EXPECT_EQ(Listed(*dialog, names), names);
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
    ExpectEveryColumnFits(*dialog);
    // Wider than the list, the columns scroll.
    const QScrollBar* across = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))->horizontalScrollBar();
    EXPECT_TRUE(QTest::qWaitFor([&] { return across->isVisible(); }, 5000));
    QAbstractItemView* places = dialog->findChild<QAbstractItemView*>(QStringLiteral("sidebar"));
    ASSERT_NE(places, nullptr);
    EXPECT_GE(places->viewport()->width(), places->sizeHintForColumn(0));
    SaveScreenshot(*dialog);
    // Made wider, then narrower than its columns (as a person drags its edge): the last column is not cut to
    // the room that is left.
    const int first = dialog->width();
    for (int width = 2 * first; width >= dialog->minimumSizeHint().width(); width -= first / 8) {
        dialog->resize(width, dialog->height());
        ExpectEveryColumnFits(*dialog);
    }
}

// The dialog keeps its list's layout from one time to the next (Qt saves it in the user's configuration when
// it closes): columns a person narrowed last time are as wide as their text again the next time.
TEST(QtFileDialog, ColumnsNarrowedLastTimeFitTheirTextAgain) {
    TempDir dir;
    dir.Write("a recording with a much longer name than most.qd", std::vector<std::uint8_t>(12345, 1));
    FileDialogRequest request;
    request.title = "Choose Destination File";
    request.filters = {{"QD files (*.QD)", "*.QD"}};
    request.save = true;
    request.selection = dir.File("talk.qd");
    {
        const auto last = BuildFileDialog(request);
        auto* header = last->findChild<QTreeView*>(QStringLiteral("treeView"))->header();
        header->setSectionResizeMode(QHeaderView::Interactive);
        for (int column = 0; column < header->count(); ++column) header->resizeSection(column, 12);
    }
    const auto dialog = BuildFileDialog(request);
    dialog->show();
    ExpectEveryColumnFits(*dialog);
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
