// The event view: the program's second form view, where the user picks an existing compressed audio file
// and sees its signal in one panel. Its "Mark", "Play" and "Stop" buttons do nothing; the view keeps no
// events. The main frame puts it in place of the encoding view on command 32784.
#pragma once

#include <QWidget>
#include <memory>
#include <string>

#include "panels/ProgressWnd.h"
#include "sources/AudioFile.h"
#include "sources/AudioFileOwner.h"
#include "ui/dialogs/FormView.h"
#include "view/FrameView.h"

class CViewFrame;

class CEventView : public QWidget, public CFrameView, public CAudioFileOwner {
public:
    static constexpr int kPanelId = 2503;
    static constexpr int kMaxName = 255;

    // frame: the main frame; may be null.
    CEventView(QWidget* parent, CViewFrame* frame);
    ~CEventView() override;

    // CFrameView
    QWidget& Widget() override { return *this; }
    FrameViewKind Kind() const override { return FrameViewKind::Events; }
    void ResetSignalPanels() override { RecreateSignalPanel(); }

    // CAudioFileOwner
    plat::HWND GetOwnerWindow() const override { return nullptr; }
    CEngineFrame* GetEngineFrame() const override;
    int GetPreferredFileVersion() const override { return 0; }

    // Commits the typed name (on leaving the edit): white space alone becomes empty, a missing extension
    // becomes ".qd" (".QD" after an upper-case first letter), and the file is loaded.
    void ValidateFileName();
    void OnBrowse();
    void RecreateSignalPanel();

    const std::string& FileName() const { return m_fileName; }
    CProgressWnd& Panel() { return m_panel; }
    const CAudioFile* OpenFile() const { return m_openFile.get(); }
    QWidget* GetDlgItem(int id) const { return m_form.GetDlgItem(id); }

    // The name with its missing extension completed, as the committed name becomes.
    static std::string CompleteExtension(const std::string& name);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class CForm : public CFormView {
    public:
        explicit CForm(CEventView& view);

    protected:
        void DoDataExchange(CDataExchange& dx) override;

    private:
        CEventView& m_view;
    };

    void OnInitialUpdate() override;
    void OnChangeFileName();
    void LayoutPanel();
    void LoadFile(plat::BOOL force);
    // Reports the message with the name, then empties the name in the form.
    void Refuse(std::uint32_t messageId);
    void ShowName();
    bool IsFrameActive() const;

    CViewFrame* m_frame;
    CForm m_form;
    std::string m_fileName;
    CProgressWnd m_panel;
    plat::BOOL m_redrawRequested = plat::FALSE;
    std::unique_ptr<CAudioFile> m_openFile;
};
