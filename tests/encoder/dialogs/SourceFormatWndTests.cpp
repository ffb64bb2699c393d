// The source format dialog: preselection from the preferences and the extension, the rate list feeding the
// edit, what OK stores (and Cancel does not), and stored indexes outside their lists.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "MemorySettings.h"
#include "ModalRun.h"
#include "Screenshot.h"
#include "dialogs/SourceFormatWnd.h"
#include "settings/Preferences.h"

namespace {

// Fixture whose MemorySettings member is the store for tests that must reopen the dialog to see
// what an OK wrote; tests needing a fresh store per case make their own.
class SourceFormatDlg : public ::testing::Test {
protected:
    // Snapshot of the dialog's controls: the edit 1050, the selected rows of the rate list 1049
    // and the format list 1051, and the radio buttons 1044 (eight-bit) and 1045 (sixteen-bit).
    struct Shown {
        QString rateText;
        int rateRow;
        int formatRow;
        bool eightBit;
        bool sixteenBit;
    };

    static QListWidget* List(CSourceFormatDlg& d, int id) { return d.Controls().Get<QListWidget>(id); }
    static Shown Read(CSourceFormatDlg& d) {
        // A row counts only when the list's current item is also selected, so a list whose
        // selection was cleared reads as -1 even though currentRow keeps its old value.
        const auto row = [&](int id) {
            QListWidget* list = List(d, id);
            return list->currentItem() && list->currentItem()->isSelected() ? list->currentRow() : -1;
        };
        return {d.Controls().Get<QLineEdit>(1050)->text(), row(1049), row(1051),
                d.Controls().Get<QRadioButton>(1044)->isChecked(), d.Controls().Get<QRadioButton>(1045)->isChecked()};
    }
    // Button 1 is OK and button 2 is Cancel, as the results ID_OK and ID_CANCEL in the tests show.
    static void Click(CSourceFormatDlg& d, int id) {
        QTest::mouseClick(d.Controls().Get<QPushButton>(id), Qt::LeftButton);
    }
    // Opens the dialog, reads what it shows and cancels it.
    Shown Opened(CSettings* settings, const char* extension) {
        CSourceFormatDlg dialog(nullptr, settings, extension);
        Shown shown{};
        // RunModal runs the lambda while the dialog is modal; the Cancel click ends it, so the
        // snapshot is taken before anything could be stored.
        RunModal(dialog, [&] {
            shown = Read(dialog);
            Click(dialog, 2);
        });
        return shown;
    }

    MemorySettings m_settings;
};

TEST_F(SourceFormatDlg, OpensWithTheLastAnswerAndTheFormatOfTheExtension) {
    struct Case {
        const char* formatIndex; // stored; null: none
        const char* extension;
        int formatRow;
    };
    // Expected rows: with nothing stored, "raw" picks row 0 and "au" row 1; "au" and "wav"
    // override a stored index, matched without regard to case, while with "pcm" the stored "1" is
    // what shows.
    const Case cases[] = {
        {nullptr, "raw", 0}, {nullptr, "au", 1}, {"0", "au", 1}, {"1", "Wav", 0}, {"1", "pcm", 1}, {"0", "AU", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.formatIndex ? c.formatIndex : "-") + " " + c.extension);
        MemorySettings settings;
        if (c.formatIndex) settings.values[Pref::FormatIndex] = c.formatIndex;
        const Shown shown = Opened(&settings, c.extension);
        EXPECT_EQ(shown.formatRow, c.formatRow);
        // First use: 8000 and 8-bit.
        EXPECT_EQ(shown.rateRow, 0);
        EXPECT_EQ(shown.rateText, QStringLiteral("8000"));
        EXPECT_TRUE(shown.eightBit);
        EXPECT_FALSE(shown.sixteenBit);
        // Opening and cancelling writes nothing to the store.
        EXPECT_TRUE(settings.writes.empty());
    }
}

TEST_F(SourceFormatDlg, TheListFeedsTheEditAndOkStoresTheListsAndTheResolution) {
    CSourceFormatDlg dialog(nullptr, &m_settings, "raw");
    Shown afterSelect{};
    const int result = RunModal(dialog, [&] {
        // Choosing a row copies its rate into the edit: row 2 gives "22050", checked after the
        // run.
        List(dialog, 1049)->setCurrentRow(2); // as a click would
        afterSelect = Read(dialog);
        QTest::mouseClick(dialog.Controls().Get<QRadioButton>(1045), Qt::LeftButton);
        List(dialog, 1051)->setCurrentRow(1);
        QLineEdit* edit = dialog.Controls().Get<QLineEdit>(1050);
        // Selecting all first makes the typed "16000" replace the edit's text instead of adding to
        // it.
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("16000"));
        EXPECT_EQ(Read(dialog).rateRow, 2) << "typing leaves the list alone";
        SaveScreenshot(dialog);
        Click(dialog, 1);
    });
    EXPECT_EQ(result, static_cast<int>(ID_OK));
    EXPECT_EQ(afterSelect.rateText, QStringLiteral("22050"));
    // The typed text and the list row are kept apart: m_rateText is "16000" while m_rateIndex
    // stays 2.
    EXPECT_EQ(dialog.m_rateText, "16000");
    EXPECT_EQ(dialog.m_rateIndex, 2);
    EXPECT_EQ(dialog.m_formatIndex, 1);
    EXPECT_EQ(dialog.m_resolution, 1);
    EXPECT_EQ(m_settings.values[Pref::SampleRateIndex], "2");
    EXPECT_EQ(m_settings.values[Pref::FormatIndex], "1");
    EXPECT_EQ(m_settings.values[Pref::BitsPerSample], "16");

    // Reopening on the same store shows "22050" again, the text of the stored row 2 and not the
    // typed rate, and the stored format and sixteen-bit resolution.
    const Shown next = Opened(&m_settings, "raw");
    EXPECT_EQ(next.rateText, QStringLiteral("22050"));
    EXPECT_EQ(next.formatRow, 1);
    EXPECT_TRUE(next.sixteenBit);
}

TEST_F(SourceFormatDlg, CancelStoresNothing) {
    CSourceFormatDlg dialog(nullptr, &m_settings, "raw");
    const int result = RunModal(dialog, [&] {
        List(dialog, 1049)->setCurrentRow(3);
        QTest::mouseClick(dialog.Controls().Get<QRadioButton>(1045), Qt::LeftButton);
        // Escape closes the dialog as Cancel does.
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    EXPECT_EQ(result, static_cast<int>(ID_CANCEL));
    EXPECT_TRUE(m_settings.writes.empty());
}

TEST_F(SourceFormatDlg, StoredIndexesOutsideTheListsNameTheirNearestEntry) {
    struct Case {
        const char* rate;
        const char* format;
        int rateRow;
        const char* rateText;
        int formatRow;
    };
    // The rate list has four rows, the last one "44100", and the format list two: too large,
    // including a number past int range, goes to the last row; negative or non-numeric goes to row
    // 0.
    const Case cases[] = {
        {"7", "5", 3, "44100", 1},
        {"-2", "-1", 0, "8000", 0},
        {"99999999999", "2", 3, "44100", 1},
        {"x", "1", 0, "8000", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rate) + " " + c.format);
        MemorySettings settings;
        settings.values[Pref::SampleRateIndex] = c.rate;
        settings.values[Pref::FormatIndex] = c.format;
        const Shown shown = Opened(&settings, "raw");
        EXPECT_EQ(shown.rateRow, c.rateRow);
        EXPECT_EQ(shown.rateText, QString::fromLatin1(c.rateText));
        EXPECT_EQ(shown.formatRow, c.formatRow);
    }
}

TEST_F(SourceFormatDlg, OkWithNothingSelectedKeepsValidEntries) {
    // Stored 9 is clamped to row 3; with both selections cleared, OK keeps the clamped preselected
    // indexes rather than storing -1, and the untouched resolution stores "8" bits.
    m_settings.values[Pref::SampleRateIndex] = "9";
    m_settings.values[Pref::FormatIndex] = "1";
    CSourceFormatDlg dialog(nullptr, &m_settings, "raw");
    RunModal(dialog, [&] {
        List(dialog, 1049)->clearSelection();
        List(dialog, 1051)->clearSelection();
        Click(dialog, 1);
    });
    EXPECT_EQ(dialog.m_rateIndex, 3);
    EXPECT_EQ(dialog.m_formatIndex, 1);
    EXPECT_EQ(dialog.m_rateText, "44100");
    EXPECT_EQ(m_settings.values[Pref::SampleRateIndex], "3");
    EXPECT_EQ(m_settings.values[Pref::FormatIndex], "1");
    EXPECT_EQ(m_settings.values[Pref::BitsPerSample], "8");
}

TEST_F(SourceFormatDlg, WithoutAStoreItStartsFromItsDefaults) {
    // Without a store, the dialog starts at 8000 and eight-bit, and the "au" extension still
    // chooses format row 1; resolution 0 is eight-bit.
    CSourceFormatDlg dialog(nullptr, nullptr, "au");
    Shown shown{};
    RunModal(dialog, [&] {
        shown = Read(dialog);
        Click(dialog, 1);
    });
    EXPECT_EQ(shown.rateText, QStringLiteral("8000"));
    EXPECT_EQ(shown.formatRow, 1);
    EXPECT_TRUE(shown.eightBit);
    EXPECT_EQ(dialog.m_resolution, 0);
}

} // namespace
