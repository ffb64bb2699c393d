// The encoding view: the form in which the user chooses the source (a file or the live input) and the
// destination (a file or a server stream), the description written into the result, the codec and the
// playback options, with the two signal panels between them. It owns the source and destination objects and
// the run engine that moves audio from one to the other.
//
// Its members lie in seven files of view/:
//   TesselView.cpp         construction and destruction, the form widget, the handlers, the message window,
//                          and what the engine and the files read of the view (run settings, description,
//                          panels, frame)
//   TesselViewForm.cpp     data exchange, the set-up, which controls are shown and enabled, the tabs, the
//                          title, the Enter key, the Edit menu and the drawing state
//   TesselViewLayout.cpp   the two panels' layout, the signal display's switch, the tabs' raised frames
//   TesselViewPaths.cpp    the source and destination paths: set, committed, edited, "Browse..."
//   TesselViewFiles.cpp    the source and destination objects: files opened and drawn, a compressed source's
//                          codec, the live source and server stream of a run
//   TesselViewSettings.cpp the preferences, "Save Defaults", "Clear", the lists' selections and the panels'
//                          source and destination items
//   TesselViewBatch.cpp    the preparation of a batch run
#pragma once

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/EncodingEngine.h"
#include "engine/EngineView.h"
#include "panels/ProgressWnd.h"
#include "plat/message_target.h"
#include "sources/AudioFile.h"
#include "ui/dialogs/FormView.h"
#include "view/EncodingFrameView.h"
#include "widgets/TabButton.h"

class CCodecDll;
class CPathEdit;
class CSettings;
class CViewFrame;
class CWavePlayer;
class QComboBox;
class QListWidget;

class CTesselView : public QWidget,
                    public CEncodingFrameView,
                    public CEngineView,
                    public CTabButtonOwner,
                    private plat::MessageTarget {
public:
    // Longest text the description and server fields take, as the file header stores them.
    static constexpr int kTextLimit = 255;
    // Longest path the form takes: what the file system takes.
    static constexpr int kPathLimit = 4095;
    static constexpr int kCodecNameLimit = 60;
    static constexpr std::uint32_t kDefaultPort = 1080;
    static constexpr int kDefaultFlavor = 2;

    CTesselView(CViewFrame& frame, QWidget* parent);
    // A run still going is ended as Stop ends it, so the destination is finished.
    ~CTesselView() override;
    CTesselView(const CTesselView&) = delete;
    CTesselView& operator=(const CTesselView&) = delete;

    // CFrameView and CEncodingFrameView
    QWidget& Widget() override { return *this; }
    void OnInitialUpdate() override;
    void ResetSignalPanels() override;
    plat::BOOL IsDrawingSignal() const override { return m_drawingSignal; }
    void StopEncoding() override { m_engine.StopEncoding(); }
    plat::BOOL NeedsSourceFile() const override;
    void SetSourceFile(const std::string& path) override;
    void SetCloseWhenStopped(plat::BOOL close) override { m_closeWhenStopped = close; }
    const CCodecDll* ChosenCodec() const override { return m_pCodec; }
    plat::BOOL ApplyBatchSettings(const std::string& source, CProfileFile* profile) override;

    // CAudioFileOwner and CDestinationOwner
    plat::HWND GetOwnerWindow() const override { return m_hwnd; }
    CEngineFrame* GetEngineFrame() const override;
    int GetPreferredFileVersion() const override { return m_fileVersion; }
    CDescription GetDescription() const override;
    void CopyDescriptionFrom(CAudioFile* file) override;
    CCodecDll* GetChosenCodec() const override { return m_pCodec; }
    plat::BOOL IsBatchMode() const override;

    // CEngineView
    CRunFrame& GetRunFrame() const override;
    plat::BOOL ReadForm() override { return Exchange(true, Reporting::Always); }
    void WriteForm() override { Exchange(false, Reporting::Always); }
    CRunSettings GetRunSettings() const override;
    plat::BOOL IsPlayWhileEncoding() const override { return m_playWhileEncoding; }
    void SetPlayWhileEncoding(plat::BOOL play) override { m_playWhileEncoding = play; }
    int GetPlaybackFilter() const override { return m_playbackFilter; }
    void SetKeepStatus(plat::BOOL keep) override { m_keepStatus = keep; }
    plat::BOOL IsCloseWhenStopped() const override { return m_closeWhenStopped; }
    void UpdateControls() override;
    void CommitSourcePath() override;
    plat::BOOL CommitDestinationPath() override;
    plat::BOOL OpenLiveSource() override;
    plat::BOOL OpenServerDestination() override;
    void SetDrawingSignal(plat::BOOL drawing) override;
    void ResetSourceItems() override;
    void ResetDestinationItems(plat::BOOL keepStatus) override;
    void SetFocusToControl(int id) override;
    CAudioFile* GetSource() const override { return m_pSource.get(); }
    CAudioFile* GetDestination() const override { return m_pDestination.get(); }
    void DeleteDestination() override { m_pDestination.reset(); }
    CSignalPanel* GetInputPanel() const override;
    CSignalPanel* GetOutputPanel() const override;
    CRunFields& GetRunFields() override { return m_fields; }
    CWavePlayer* GetPlayer() const override { return m_pPlayer; }

    // CTabButtonOwner
    void SelectModeButton(CTabButton* tab) override;

    // The form.
    void ShowDlgControl(int id, plat::BOOL hide, plat::BOOL disable);
    void LayoutPanels();
    void UpdateTitle();
    // The focused window when it is one of the form's ten edits (while a menu holds the focus, the window
    // that had it before).
    QWidget* GetFocusedEdit() const;
    QWidget* GetDlgItem(int id) const { return m_form->GetDlgItem(id); }
    CTabButton* Tab(int id) const;
    CFormView& FormWidget() const;
    CEncodingEngine& Engine() { return m_engine; }

    // Paths, sources and settings.
    plat::BOOL OpenSourceFile(plat::BOOL force);
    void OpenDestinationFile(plat::BOOL force);
    void AdoptSourceCodec();
    void LoadSettings();
    // FALSE when the store did not take every preference.
    plat::BOOL SaveSettings();
    void OnBrowseSource();
    void OnBrowseDestination();
    void OnClear();
    void OnSaveDefaultSettings();
    void OnSelchangeCompression();
    void OnSelchangePlaybackFilter();
    void OnSelchangeSampleRate();

    // What the form holds, as the last exchange left it.
    const std::string& SourcePath() const { return m_sourcePath; }
    const std::string& DestinationPath() const { return m_destinationPath; }
    const std::string& StreamName() const { return m_streamName; }
    plat::BOOL IsSourceFile() const { return m_sourceIsFile; }
    plat::BOOL IsDestinationFile() const { return m_destinationIsFile; }
    plat::BOOL IsSourceCompressed() const { return m_sourceIsCompressed; }
    std::uint16_t GetFlavor() const { return m_flavor; }
    std::uint16_t GetShownFlavor() const { return m_shownFlavor; }
    plat::BOOL IsKeepStatus() const { return m_keepStatus; }
    plat::BOOL IsPlayerAvailable() const { return m_playerAvailable; }
    CProgressWnd& InputPanel() { return m_inputPanel; }
    CProgressWnd& OutputPanel() { return m_outputPanel; }

private:
    class Form;
    friend class Form;

    plat::LRESULT HandleMessage(plat::HWND window, plat::UINT message, plat::WPARAM wParam,
                                plat::LPARAM lParam) override;
    void RegisterHandlers();
    void RegisterEditCommands();
    void BuildForm();
    void DoDataExchange(CDataExchange& dx);
    // How a failed check is reported: always; not again for the same text; not at all.
    enum class Reporting { Always, Once, Never };
    plat::BOOL Exchange(bool save, Reporting reporting);
    void PaintFrames(QPainter& painter);
    void SetTabStates();
    // Qt moves the focus on from a control that gets disabled; while the view is busy that is no choice of the
    // person's, so the focus goes back once the control may be used again, unless it was moved meanwhile.
    void KeepFocus(QWidget* focusedBefore);
    bool Busy() const { return m_engine.IsEncoding() || m_drawingSignal; }
    bool DisplayOn() const;
    // The program is the active application: the active window is the main frame or one of its windows.
    bool IsProgramActive() const;
    void DeleteSource();
    void SetStatus(std::uint32_t id);
    void SelectPlaybackFilter();
    // Host, port, password and description from the preferences.
    void LoadServerAndDescription();
    // The list's entry for the plug-in list position, or null.
    CCodecDll* CodecAt(int position) const;
    // The position of the first plug-in of that flavor in the list, -1 when none has it.
    // Position in the list of the first plug-in of the flavor (with the codec id, when one is given); -1: none.
    int CodecPosition(std::uint16_t flavor, const char* codecId = nullptr) const;
    // After a failed exchange: a path longer than the form takes is dropped from the member and the edit.
    void DropOverlongPath(CPathEdit* edit, std::string& path);
    void OnChangeSourcePath();
    void OnChangeDestinationPath();
    void OnEnterKey();
    void DrawDestination();
    // Whether the user may write the destination file (or create it in its directory); refusedLink: it is
    // another user's link.
    bool DestinationWritable(plat::BOOL* refusedLink = nullptr) const;

    CViewFrame& m_frame;
    CFormView* m_form; // child widget, the form of its own class
    CPathEdit* m_editSourcePath = nullptr;
    CPathEdit* m_editDestinationPath = nullptr;
    CTabButton* m_tabLiveSource = nullptr;
    CTabButton* m_tabFileSource = nullptr;
    CTabButton* m_tabServerDestination = nullptr;
    CTabButton* m_tabFileDestination = nullptr;
    QComboBox* m_comboPlaybackFilter = nullptr;
    QComboBox* m_comboCompression = nullptr;
    QListWidget* m_listSampleRate = nullptr;
    plat::HWND m_hwnd = nullptr;

    std::string m_password;
    plat::BOOL m_playWhileEncoding = plat::FALSE;
    plat::BOOL m_selectiveRecord = plat::FALSE;
    std::string m_copyright;
    std::string m_streamName;
    std::string m_host;
    std::string m_destinationPath;
    // The destination SetSourceFile derived, until the user types or chooses another: its name is the
    // source's, whatever dots it holds, so the typed path's extension rule does not apply to it.
    std::string m_derivedDestination;
    plat::UINT m_port = 0;
    std::string m_sourcePath;
    std::string m_title;
    std::string m_author;
    std::string m_sampleRateText;
    int m_resolution = -1;
    plat::BOOL m_velluto = plat::FALSE;
    CProgressWnd m_inputPanel;
    CProgressWnd m_outputPanel;
    CSettings* m_pSettings = nullptr;
    CCodecDll* m_pCodec = nullptr;
    std::unique_ptr<CAudioFile> m_pSource;
    std::unique_ptr<CAudioFile> m_pDestination;
    int m_fileVersion = 4;
    plat::BOOL m_sourceIsFile = plat::TRUE;
    plat::BOOL m_destinationIsFile = plat::TRUE;
    plat::BOOL m_drawingSignal = plat::FALSE;
    plat::BOOL m_keepStatus = plat::FALSE;
    plat::BOOL m_playerAvailable = plat::TRUE;
    std::uint16_t m_flavor = 0;
    std::uint16_t m_shownFlavor = 0;
    int m_playbackFilter = 0;
    plat::BOOL m_sourceIsCompressed = plat::FALSE;
    CWavePlayer* m_pPlayer = nullptr;
    int m_sampleRateIndex = 0;
    plat::BOOL m_closeWhenStopped = plat::FALSE;
    CRunFields m_fields;
    // The focused control that the view disabled, and where Qt moved the focus then.
    QPointer<QWidget> m_disabledFocus;
    QPointer<QWidget> m_movedFocus;
    // The last widget outside the menus that had the focus.
    QPointer<QWidget> m_focusBeforeMenu;
    // The failed check last reported: control and text.
    int m_reportedId = -1;
    std::string m_reportedText;
    bool m_initialized = false;

    CEncodingEngine m_engine{*this};
};
