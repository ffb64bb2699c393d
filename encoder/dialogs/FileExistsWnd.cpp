/*
 * Shows a file-exists question in a dialog built from a template. Before display it hides the
 * parts the question does not use, moves the controls below or beside each hidden part into its
 * place, and shrinks the window by the same amount. It then fills the controls from the question's
 * fields. The path line shows a copy of the path cut to fit the control.
 * MakeFileExistsWindowPresenter wraps the window in a presenter function that finds a parent
 * widget and a font for each question.
 */
#include "dialogs/FileExistsWnd.h"

#include <QApplication>
#include <QFontMetrics>

#include "plat/message_box.h"
#include "templates/FileExistsTemplate.h"
#include "ui/drawing/UiText.h"

namespace {

// Identifiers of the template's controls; each must match its item in the template for the lookups
// to find it.
enum : int {
    kTitle = 1004,
    kAuthor = 1005,
    kCopyright = 1006,
    kCompressionLabel = 1041,
    kPath = 1052,
    kTitleLabel = 1054,
    kAuthorLabel = 1055,
    kCopyrightLabel = 1056,
    kDescriptionLabel = 1057,
    kReplace = 1058,
    kAppend = 1059,
    kKeepDescription = 1060,
    kChangeDescription = 1061,
    kDescriptionChoice = 1062,
    kPrompt = 1064,
    kContentsChoice = 1065,
    kDescriptionBox = 1066,
    kCompressionName = 1082,
    kOk = 1,
    kCancel = 2,
};

} // namespace

CFileExistsWnd::CFileExistsWnd(CFileExistsDlg& question, QWidget* parent, std::optional<QFont> pathFont)
        : CTemplateDialog(FileExistsTemplate(), parent), m_question(question), m_pathFont(std::move(pathFont)) {}

void CFileExistsWnd::DoDataExchange(CDataExchange& dx) {
    DDX_Text(dx, kAuthor, m_question.m_author);
    DDX_Text(dx, kCopyright, m_question.m_copyright);
    // The path control is bound to the fitted copy, not to the question's full path.
    DDX_Text(dx, kPath, m_shownPath);
    DDX_Radio(dx, kReplace, m_question.m_contentsChoice);
    DDX_Radio(dx, kKeepDescription, m_question.m_descriptionChoice);
    DDX_Text(dx, kTitle, m_question.m_title);
    DDX_Text(dx, kCompressionName, m_question.m_compressionName);
    DDX_Text(dx, kPrompt, m_question.m_prompt);
}

void CFileExistsWnd::HideControl(int id) {
    if (QWidget* w = GetDlgItem(id)) {
        w->setEnabled(false);
        w->hide();
    }
}

void CFileExistsWnd::MoveControlBy(int id, int dx, int dy) {
    // The offsets are subtracted, so positive values move the control left and up.
    if (QWidget* w = GetDlgItem(id)) w->move(w->x() - dx, w->y() - dy);
}

std::string CFileExistsWnd::FitPathToControl(const std::string& path, int id) const {
    const QWidget* w = GetDlgItem(id);
    if (w == nullptr) return path;
    const QFontMetrics metrics(w->font());
    return FitPathToWidth(path, w->width(),
                          [&metrics](std::string_view c) { return metrics.horizontalAdvance(UiText(std::string(c))); });
}

// A missing control counts as 0, so the offsets below are then measured against zero instead of
// failing.
int CFileExistsWnd::Top(int id) const { return GetDlgItem(id) ? GetDlgItem(id)->y() : 0; }
int CFileExistsWnd::Left(int id) const { return GetDlgItem(id) ? GetDlgItem(id)->x() : 0; }
int CFileExistsWnd::Height(int id) const { return GetDlgItem(id) ? GetDlgItem(id)->height() : 0; }

void CFileExistsWnd::MoveAllBy(std::initializer_list<int> ids, int dx, int dy) {
    for (int id : ids) MoveControlBy(id, dx, dy);
}

// Only the height shrinks; the width stays as it is.
void CFileExistsWnd::Shorten(int dy) { setFixedSize(width(), height() - dy); }

bool CFileExistsWnd::OnInitDialog() {
    // The base call comes first so that the controls exist before any lookup or move.
    CTemplateDialog::OnInitDialog();
    // The supplied path font applies only when the question has a parent and a font was given.
    if (QWidget* path = GetDlgItem(kPath)) path->setFont(m_question.GetParent() && m_pathFont ? *m_pathFont : font());
    // The blanks that keep a cut path as long as the path would push its end past the line's right edge.
    m_shownPath = FitPathToControl(m_question.m_path, kPath);
    if (const std::size_t shown = m_shownPath.find_first_not_of(' '); shown != std::string::npos) {
        m_shownPath.erase(0, shown);
    }

    if (!m_question.ShowsCompression()) {
        // The gap between the two labels' tops is the height the compression row takes; every
        // control below it rises by that amount.
        const int dy = Top(kDescriptionLabel) - Top(kCompressionLabel);
        HideControl(kCompressionLabel);
        HideControl(kCompressionName);
        MoveAllBy({kDescriptionLabel, kTitle, kAuthor, kCopyright, kTitleLabel, kAuthorLabel, kCopyrightLabel,
                   kDescriptionChoice, kDescriptionBox, kKeepDescription, kChangeDescription, kPrompt, kContentsChoice,
                   kReplace, kAppend, kOk, kCancel},
                  0, dy);
        Shorten(dy);
    }
    if (!m_question.ShowsDescription()) {
        // Measured after the first move, which shifted both controls alike, so the gap is
        // unchanged.
        const int dy = Top(kPrompt) - Top(kDescriptionLabel);
        for (int id : {kDescriptionLabel, kTitle, kAuthor, kCopyright, kTitleLabel, kAuthorLabel, kCopyrightLabel,
                       kDescriptionChoice, kDescriptionBox, kKeepDescription, kChangeDescription}) {
            HideControl(id);
        }
        MoveAllBy({kPrompt, kContentsChoice, kReplace, kAppend, kOk, kCancel}, 0, dy);
        Shorten(dy);
    }
    if (!m_question.ShowsContentsChoice()) {
        // When the description remains, its group slides left into the place of the contents
        // group; otherwise only OK and Cancel rise, by the height of the contents box.
        const int dx = Left(kDescriptionChoice) - Left(kContentsChoice);
        HideControl(kContentsChoice);
        HideControl(kReplace);
        HideControl(kAppend);
        if (m_question.ShowsDescription()) {
            MoveAllBy({kDescriptionChoice, kKeepDescription, kChangeDescription}, dx, 0);
        } else {
            const int dy = Height(kContentsChoice);
            MoveAllBy({kOk, kCancel}, 0, dy);
            Shorten(dy);
        }
    }
    // Writes the question's fields into the controls once the layout is settled.
    UpdateData(false);
    return true;
}

FileExistsPresenter MakeFileExistsWindowPresenter(FileExistsWindowOptions options) {
    return [options](CFileExistsDlg& question) {
        // The parent is looked up for each question; when there is none, the active window is
        // used, and it may itself be null.
        QWidget* parent = options.parentWidget ? options.parentWidget(question.GetParent()) : nullptr;
        if (parent == nullptr) parent = QApplication::activeWindow();
        const QFont* pathFont = options.pathFont ? options.pathFont() : nullptr;
        CFileExistsWnd window(question, parent, pathFont ? std::optional<QFont>(*pathFont) : std::nullopt);
        // Any result other than the OK button counts as cancel.
        return window.DoModal() == ID_OK ? plat::IDOK : plat::IDCANCEL;
    };
}
