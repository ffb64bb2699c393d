// A whole encoding run from a wave file into a compressed file, drawing into the real panels.
#include <gtest/gtest.h>

#include <algorithm>

#include "EngineHost.h"
#include "RunFiles.h"
#include "Screenshot.h"
#include "core/StringIds.h"
#include "panels/ProgressWnd.h"

namespace {

// Places two panels side by side on a shown form and hands them to the view; the destructor
// detaches them before the members, and with them the panels, are destroyed.
class PanelWholeRun : public EngineTest {
protected:
    PanelWholeRun() {
        form.resize(420, 140);
        form.show();
        EXPECT_TRUE(input.Create({5, 5, 205, 135}, &form, 2503, plat::FALSE, nullptr));
        EXPECT_TRUE(output.Create({215, 5, 415, 135}, &form, 2504, plat::FALSE, nullptr));
        m_view->inputPanel = &input;
        m_view->outputPanel = &output;
    }
    ~PanelWholeRun() override {
        m_view->inputPanel = nullptr;
        m_view->outputPanel = nullptr;
    }
    // Returns "(none)" for a missing label, so a field that is absent can be told from one that is
    // empty.
    static std::string FieldValue(const CProgressWnd& panel, const char* label) {
        for (const auto& field : panel.Fields()) {
            if (field->label == label) return field->value;
        }
        return "(none)";
    }
    // Each column is stored as a minimum at 2c and a maximum at 2c+1; a column is loud when its
    // maximum exceeds its minimum, as -1 and 5 do.
    static int LoudColumns(CProgressWnd& panel) {
        int loud = 0;
        for (int c = 0; c < panel.GetColumnCount(); ++c) {
            if (panel.GetColumns()[2 * c + 1] - panel.GetColumns()[2 * c] > 0) ++loud;
        }
        return loud;
    }

    QWidget form;
    CProgressWnd input;
    CProgressWnd output;
};

TEST_F(PanelWholeRun, AFileRunDrawsTheSourceAndTheDecodedSignalIntoThePanels) {
    const auto samples = BuzzSignal(8000 * 2, 8000);
    m_view->SetFiles(Write("in.wav", Wave16(samples, 8000)), File("out.qd"));
    ASSERT_TRUE(Run());
    EXPECT_EQ(m_frame.LastStatus(), IDS_STATUS_FINISHED);
    EXPECT_TRUE(ShownTexts().empty()) << ShownTexts().front();
    EXPECT_TRUE(ReadClip(File("out.qd")).opened);

    // Both panels hold the signal over most of their columns and show the run's fields.
    EXPECT_GT(LoudColumns(input), input.GetColumnCount() / 2);
    // The decoded signal only needs a third of the columns, against half for the source.
    EXPECT_GT(LoudColumns(output), output.GetColumnCount() / 3);
    EXPECT_NE(FieldValue(output, "Encoding Time:"), "(none)");
    EXPECT_EQ(input.GetRedrawStep(), CProgressWnd::kNormalRedrawStep);
    const QImage image = SaveScreenshot(form);

    // The waveform is on screen: bar-coloured pixels in the input panel's columns.
    const QColor bar = CProgressWnd::BarColour();
    int barPixels = 0;
    // The offsets of 5 and the rows 5 to 134 are the input panel's rectangle on the form, so panel
    // coordinates become image coordinates.
    for (int y = 5; y < 135; ++y) {
        for (int x = 5 + input.GetFirstX(); x < 5 + input.GetFirstX() + input.GetColumnCount(); ++x) {
            if (image.pixelColor(x, y) == bar) ++barPixels;
        }
    }
    EXPECT_GT(barPixels, input.GetColumnCount());
}

} // namespace
