// The window of the file-exists question: template 134 with the parts that apply, the path fitted to its
// line in the path font, and the choices written back into the question when the user presses OK.
#pragma once

#include <QFont>
#include <functional>
#include <optional>
#include <string>

#include "sources/FileExistsDlg.h"
#include "ui/dialogs/TemplateDialog.h"

class CFileExistsWnd : public CTemplateDialog {
public:
    // pathFont: the font of the path line (the main frame's tab font); unset: the dialog's own.
    CFileExistsWnd(CFileExistsDlg& question, QWidget* parent = nullptr, std::optional<QFont> pathFont = {});

    // Disables the control and hides it.
    void HideControl(int id);
    // Moves the control dx pixels to the left and dy pixels up, keeping its size and stacking.
    void MoveControlBy(int id, int dx, int dy);
    // The path fitted to the control's width in the control's font.
    std::string FitPathToControl(const std::string& path, int id) const;

    // The fitted path as the path line shows it: without the blanks ahead of the dots.
    const std::string& ShownPath() const { return m_shownPath; }

protected:
    void DoDataExchange(CDataExchange& dx) override;
    bool OnInitDialog() override;

private:
    int Top(int id) const;
    int Left(int id) const;
    int Height(int id) const;
    void MoveAllBy(std::initializer_list<int> ids, int dx, int dy);
    void Shorten(int dy);

    CFileExistsDlg& m_question;
    std::optional<QFont> m_pathFont;
    std::string m_shownPath;
};

struct FileExistsWindowOptions {
    // The widget that owns the window for a destination's view; unset or null: the active window.
    std::function<QWidget*(CDestinationOwner*)> parentWidget;
    // The path font used when the question has a view, asked at each question; unset or null: the dialog's
    // own font.
    std::function<const QFont*()> pathFont;
};

// The presenter the program installs with SetFileExistsPresenter: runs the window modally.
FileExistsPresenter MakeFileExistsWindowPresenter(FileExistsWindowOptions options = {});
