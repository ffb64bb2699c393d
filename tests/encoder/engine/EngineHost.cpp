/*
 * Headless host for the run engine's tests. FakePanel keeps a min/max pair per column and the
 * fields the engine adds, so tests can read what a run drew and showed. FakeRunFrame posts the
 * start command to the view's window, whose procedure forwards it to the engine, as a main frame
 * would. FakeEngineView wires itself into the frame and builds or drops its source and destination
 * files when their paths change. EngineTest installs the delivered and test codec plug-ins in a
 * temporary directory, selects the fake wave backend, and drives runs by dispatching messages in
 * 50 ms waits under a time limit.
 */
#include "EngineHost.h"

#include <algorithm>
#include <filesystem>

#include "codecs/CodecDiscovery.h"
#include "core/ErrorReport.h"
#include "engine/EngineIds.h"
#include "plat/fake_wave.h"
#include "plat/message_box.h"
#include "plat/message_queue.h"
#include "plat/wave.h"
#include "player/DispatchPendingMessages.h"
#include "sources/FileExistsDlg.h"

namespace {

constexpr char kViewClass[] = "QdEngineTestView";

// The view pointer comes from the window's user data, which the view sets after creating the
// window and zeroes before destroying it; without a view, every message goes to DefWindowProc.
plat::LRESULT ViewProc(plat::HWND window, plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam) {
    auto* view = reinterpret_cast<FakeEngineView*>(plat::GetWindowLongPtr(window, plat::GWLP_USERDATA));
    if (view != nullptr) {
        if (message == plat::WM_COMMAND && plat::LOWORD(wParam) == ID_ENCODING_START) {
            ++view->startCommands;
            view->engine.OnStartEncoding();
            return 0;
        }
        if (message == WM_RECORDER_BUFFER_READY) return view->engine.OnRecorderBufferReady(wParam, lParam);
    }
    return plat::DefWindowProc(window, message, wParam, lParam);
}

void RegisterViewClass() {
    // The lambda runs only on the first call, so the class is registered once however many views
    // are made.
    static const bool registered = [] {
        plat::WNDCLASS wc{};
        wc.lpfnWndProc = ViewProc;
        wc.lpszClassName = kViewClass;
        return plat::RegisterClass(&wc) != 0;
    }();
    (void)registered;
}

} // namespace

void FakePanel::SetPosition(int column) {
    // The hook runs before position changes. Percent spans the first to the last column: with 300
    // columns, column 149 gives 149*100/299 = 49; a negative column or fewer than two columns
    // gives 0.
    if (onPosition) onPosition(column);
    position = column;
    percent = column < 0 || count < 2 ? 0 : column * 100 / (count - 1);
}

CProgressField* FakePanel::AddField(const char* label, const char* value) {
    // Null label or value becomes empty. The returned pointer points into a std::list, so adding
    // or removing other fields does not invalidate it.
    fields.push_back(CProgressField{label ? label : "", value ? value : ""});
    return &fields.back();
}

void FakePanel::RemoveField(CProgressField* field) {
    fields.remove_if([&](const CProgressField& f) { return &f == field; });
}

plat::BOOL FakePanel::SetFieldValue(CProgressField* field, const char* text) {
    const auto it = std::find_if(fields.begin(), fields.end(), [&](const CProgressField& f) { return &f == field; });
    // Fields are matched by address; the result is FALSE for an unknown field or an unchanged
    // value, and TRUE only when the text changed.
    if (it == fields.end() || it->value == text) return plat::FALSE;
    it->value = text;
    return plat::TRUE;
}

void FakePanel::AddSamples(const std::int16_t* samples, unsigned n, int first, int last) {
    // The column range is clamped to the panel; zero samples or an empty range draws nothing and
    // counts nothing.
    if (first < 0) first = 0;
    last = std::min(last, count - 1);
    if (n == 0 || last < first) return;
    // One pair per call over the columns it covers: enough to see what was drawn where.
    int low = 0;
    int high = 0;
    for (unsigned i = 0; i < n; ++i) {
        low = std::min<int>(low, samples[i]);
        high = std::max<int>(high, samples[i]);
    }
    for (int c = first; c <= last; ++c) {
        columns[2 * static_cast<std::size_t>(c)] = static_cast<signed char>(low / 256);
        columns[2 * static_cast<std::size_t>(c) + 1] = static_cast<signed char>(high / 256);
    }
    samplesAdded += n;
    lastColumnFilled = last;
}

void FakePanel::Reset(plat::BOOL clearFields) {
    std::fill(columns.begin(), columns.end(), 0);
    if (clearFields) fields.clear();
    // -1 marks a reset, unlike the -2 a new panel starts with; percent and, unless asked, the
    // fields are kept.
    position = -1;
}

std::string FakePanel::Field(const char* label) const {
    for (const CProgressField& f : fields) {
        // The first field with that label wins.
        if (f.label == label) return f.value;
    }
    return "(none)";
}

plat::BOOL FakeRunFrame::PumpMessages() {
    ++pumps;
    if (onPump) onPump();
    return DispatchPendingMessages();
}

void FakeRunFrame::OnStartEncoding() {
    // A second start during a run or after a stop request is ignored. The command is posted rather
    // than sent, so it only reaches the view at a later dispatch, which RunUntil waits for.
    if (encoding || stopRequested) return;
    encoding = plat::TRUE;
    plat::PostMessage(viewWindow, plat::WM_COMMAND, ID_ENCODING_START, 0);
}

void FakeRunFrame::OnStopEncoding() {
    // A stop request is recorded only when a run was on; the engine's stop runs either way.
    if (encoding) stopRequested = plat::TRUE;
    if (runView) runView->StopEncoding();
    encoding = plat::FALSE;
}

FakeEngineView::FakeEngineView(FakeRunFrame& runFrame) : frame(runFrame) {
    RegisterViewClass();
    // User data is set after creation, so messages sent while the window is being created reach
    // DefWindowProc, not a view.
    window = plat::CreateWindow(kViewClass, "view", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    plat::SetWindowLongPtr(window, plat::GWLP_USERDATA, reinterpret_cast<plat::LONG_PTR>(this));
    frame.runView = &engine;
    frame.viewWindow = window;
}

FakeEngineView::~FakeEngineView() {
    // User data is zeroed before the window is destroyed so ViewProc no longer reaches this view;
    // the frame's engine pointer is cleared only if it is still this view's.
    plat::SetWindowLongPtr(window, plat::GWLP_USERDATA, 0);
    plat::DestroyWindow(window);
    if (frame.runView == &engine) frame.runView = nullptr;
}

void FakeEngineView::CopyDescriptionFrom(CAudioFile* file) {
    if (file == nullptr) return;
    description = {file->GetTitle(), file->GetAuthor(), file->GetCopyright(), file->IsSelectiveRecord(),
                   file->IsVelluto()};
}

void FakeEngineView::SetFiles(const std::string& sourcePath, const std::string& destinationPath) {
    settings.sourceIsFile = plat::TRUE;
    settings.destinationIsFile = plat::TRUE;
    settings.sourcePath = sourcePath;
    settings.destinationPath = destinationPath;
}

void FakeEngineView::CommitSourcePath() {
    // An unchanged path keeps the open source. Otherwise the old one is dropped and an empty path
    // leaves none; a file that was not found or was already reported is dropped too.
    if (source && source->GetPath() == settings.sourcePath) return;
    source.reset();
    if (settings.sourcePath.empty()) return;
    source = makeSource ? makeSource(settings.sourcePath, this)
                        : std::make_unique<CAudioFile>(settings.sourcePath.c_str(), this, plat::FALSE);
    if (source->GetState() == CAudioFile::kNotFound || source->GetState() == CAudioFile::kReported) {
        source.reset();
        return;
    }
    if (source->GetState() == CAudioFile::kCompressed) {
        // A plug-in matching the file's flavor replaces the view's chosen codec; without one, the
        // chosen codec is kept.
        if (CCodecDll* paired = frame.FindCodec(source->GetCodecFlavor())) codec = paired;
        source->SetCodec(codec, plat::FALSE);
    }
    if (CSignalPanel* panel = GetInputPanel(); panel && !frame.displayOff) {
        source->DrawSignal(panel->GetColumns(), static_cast<unsigned>(panel->GetColumnCount()), panel, 0, plat::FALSE);
    }
}

plat::BOOL FakeEngineView::CommitDestinationPath() {
    // The result is TRUE in every case, whether or not a destination was made.
    if (destination && destination->GetPath() == settings.destinationPath) return plat::TRUE;
    destination.reset();
    if (!settings.destinationPath.empty()) {
        destination = std::make_unique<CAudioFile>(settings.destinationPath.c_str(), this, plat::TRUE);
    }
    return plat::TRUE;
}

EngineTest::EngineTest() {
    // A missing delivered codec fails the test but setup goes on. The plug-ins are installed
    // before FindCodecPlugins scans the directory, and the view is made after it, so its default
    // codec comes from the list.
    ClearBoxes();
    ErrorBoxesEnabled = plat::TRUE;
    plat::SelectWaveBackend(plat::WaveBackendKind::Fake);
    plat::FakeWave().Reset();
    if (const std::string delivered = DeliveredCodecPath(); std::filesystem::exists(delivered)) {
        std::filesystem::copy_file(delivered, m_plugins.File("qd3214_4.so"));
    } else {
        ADD_FAILURE() << delivered << " is missing";
    }
    InstallTestCodec(m_plugins.Path(), "codec_int4_frames", "qd3228_8.so");
    InstallTestCodec(m_plugins.Path(), "codec_overlong_decode", "qd32lost.so");
    InstallTestCodec(m_plugins.Path(), "codec_flavor3_frames", "qd3236_6.so");
    FindCodecPlugins(m_plugins.Path().c_str(), &m_frame.codecs, &m_frame);
    m_view = std::make_unique<FakeEngineView>(m_frame);
    m_view->codec = Delivered();
}

EngineTest::~EngineTest() {
    // The view goes first, since its codec points into the codec list deleted next; messages still
    // queued are then dispatched before the presenter and wave backend are restored.
    m_view.reset();
    DeleteCodecList(&m_frame.codecs);
    DispatchPendingMessages();
    SetFileExistsPresenter({});
    plat::SelectWaveBackend(plat::WaveBackendKind::Default);
    ClearBoxes();
}

CCodecDll* EngineTest::Codec(const char* id) const {
    for (CCodecDll* entry = m_frame.codecs; entry != nullptr; entry = entry->GetNext()) {
        if (entry->MatchesCodecId(id)) return entry;
    }
    return nullptr;
}

bool EngineTest::RunUntil(const std::function<bool()>& until, int limitMs) {
    // Counting start commands first means the run is judged only after the posted start has been
    // handled. Unsigned tick subtraction keeps the limit working when the tick count wraps.
    const int before = m_view->startCommands;
    m_frame.OnStartEncoding();
    const plat::DWORD start = plat::GetTickCount();
    while (plat::GetTickCount() - start < static_cast<plat::DWORD>(limitMs)) {
        const bool handled = m_view->startCommands != before;
        if (handled && (!m_view->engine.IsEncoding() || until())) return true;
        WaitAndDispatchMessages(50);
    }
    return false;
}

bool EngineTest::DispatchUntil(const std::function<bool()>& until, int limitMs) {
    const plat::DWORD start = plat::GetTickCount();
    // Returns true at once when no run is going on; an empty until is never called.
    while (m_view->engine.IsEncoding() && !(until && until())) {
        if (plat::GetTickCount() - start >= static_cast<plat::DWORD>(limitMs)) return false;
        WaitAndDispatchMessages(50);
    }
    return true;
}

void EngineTest::DuringStepWhen(std::function<bool()> condition, std::function<void()> action) {
    m_view->input.onPosition = [this, condition = std::move(condition), action = std::move(action),
                                done = false](int) mutable {
        if (done || !m_view->engine.IsEncoding() || !condition()) return;
        done = true;
        action();
    };
}

bool EngineTest::Run(int limitMs) {
    // A condition that never holds makes RunUntil wait for the run's end.
    return RunUntil([] { return false; }, limitMs);
}
