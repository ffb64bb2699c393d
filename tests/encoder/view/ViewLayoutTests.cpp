// The encoding view's form as the fonts and widgets of this system draw it: on every tab each control lies
// inside its group's frame and inside the form, apart from the controls the template keeps it apart from;
// texts fit their controls; the disabled rate list can be scrolled; a small window keeps the form whole.
#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QWheelEvent>

#include "Screenshot.h"
#include "ViewFixture.h"
#include "core/StringIds.h"
#include "templates/EncodingViewTemplate.h"

namespace {

// A drop-down list's template height counts its open list; the closed box is one edit line high.
constexpr int kClosedDropDown = 12;

struct Placed {
    const ControlTemplate* control;
    QWidget* widget;
};

DlgRect TemplateRect(const ControlTemplate& c) {
    DlgRect r = c.rect;
    if (c.kind == ControlKind::DropDownList) r.cy = kClosedDropDown;
    return r;
}

bool Apart(const DlgRect& a, const DlgRect& b) {
    return a.x + a.cx <= b.x || b.x + b.cx <= a.x || a.y + a.cy <= b.y || b.y + b.cy <= a.y;
}

bool Contains(const DlgRect& outer, const DlgRect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.cx <= outer.x + outer.cx &&
           inner.y + inner.cy <= outer.y + outer.cy;
}

// The room inside a group's frame as it is drawn: the frame's lines found in a picture of the group, from
// its edges inwards along its middle (its right quarter for the top line, clear of the title).
QRect DrawnInside(QWidget& group) {
    constexpr int kLine = 2;
    const QImage image = group.grab().toImage();
    const QColor face = image.pixelColor(image.width() - 1, 0);
    const int w = image.width();
    const int h = image.height();
    const auto firstDrawn = [&](QPoint from, QPoint step, int count) {
        for (int i = 0; i < count; ++i, from += step) {
            if (image.pixelColor(from) != face) return i;
        }
        return count;
    };
    const int top = firstDrawn({w * 3 / 4, 0}, {0, 1}, h);
    const int bottom = h - 1 - firstDrawn({w * 3 / 4, h - 1}, {0, -1}, h);
    const int left = firstDrawn({0, h / 2}, {1, 0}, w);
    const int right = w - 1 - firstDrawn({w - 1, h / 2}, {-1, 0}, w);
    return QRect(QPoint(left + kLine, top + kLine), QPoint(right - kLine, bottom - kLine));
}

// Where a group's title may be drawn: one text line at the top, from the left edge to two average characters
// beyond the title's width.
QRect TitlePlace(QGroupBox& group) {
    const QFontMetrics metrics(group.font());
    if (group.title().isEmpty()) return {};
    return QRect(0, 0, metrics.horizontalAdvance(group.title()) + 2 * metrics.averageCharWidth(), metrics.height());
}

std::string Name(const Placed& p) {
    return std::to_string(p.control->id) + (p.control->text ? std::string(" \"") + p.control->text + "\"" : "");
}

class ViewLayout : public ViewTest {
protected:
    // The template's controls that the form shows now, in template order.
    std::vector<Placed> ShownControls() {
        std::vector<Placed> shown;
        const auto& entries = View().FormWidget().Controls().Entries();
        const auto controls = EncodingViewTemplate().controls;
        EXPECT_EQ(entries.size(), controls.size());
        for (std::size_t i = 0; i < controls.size() && i < entries.size(); ++i) {
            if (!entries[i].widget->isHidden()) shown.push_back({&controls[i], entries[i].widget});
        }
        return shown;
    }

    // The smallest shown group whose template rectangle holds the control's.
    static const Placed* GroupOf(const Placed& p, const std::vector<Placed>& shown) {
        const Placed* best = nullptr;
        for (const Placed& g : shown) {
            if (&g == &p || g.control->kind != ControlKind::GroupBox) continue;
            if (!Contains(g.control->rect, TemplateRect(*p.control))) continue;
            if (best == nullptr ||
                g.control->rect.cx * g.control->rect.cy < best->control->rect.cx * best->control->rect.cy) {
                best = &g;
            }
        }
        return best;
    }

    void CheckPlacement(const char* tab) {
        SCOPED_TRACE(tab);
        QWidget& form = View().FormWidget();
        const std::vector<Placed> shown = ShownControls();
        for (const Placed& p : shown) {
            const QRect r = p.widget->geometry();
            EXPECT_TRUE(form.rect().contains(r)) << Name(p) << " leaves the form";
            const Placed* group = GroupOf(p, shown);
            if (group == nullptr) continue;
            auto* box = qobject_cast<QGroupBox*>(group->widget);
            ASSERT_NE(box, nullptr) << Name(*group);
            const QRect inside = DrawnInside(*box).translated(box->pos());
            EXPECT_TRUE(inside.contains(r)) << Name(p) << " crosses the frame of " << Name(*group);
            EXPECT_FALSE(TitlePlace(*box).translated(box->pos()).intersects(r))
                << Name(p) << " covers the title of " << Name(*group);
        }
        for (std::size_t i = 0; i < shown.size(); ++i) {
            for (std::size_t j = i + 1; j < shown.size(); ++j) {
                const Placed& a = shown[i];
                const Placed& b = shown[j];
                if (!Apart(TemplateRect(*a.control), TemplateRect(*b.control))) continue;
                EXPECT_FALSE(a.widget->geometry().intersects(b.widget->geometry()))
                    << Name(a) << " overlaps " << Name(b);
            }
        }
        // The panels lie in the band between the groups, clear of every control.
        for (CProgressWnd* panel : {&View().InputPanel(), &View().OutputPanel()}) {
            if (!panel->IsCreated()) continue;
            EXPECT_TRUE(form.rect().contains(panel->geometry()));
            for (const Placed& p : shown) {
                EXPECT_FALSE(panel->geometry().intersects(p.widget->geometry())) << "a panel overlaps " << Name(p);
            }
        }
        SaveScreenshot(Frame(), tab);
    }
};

TEST_F(ViewLayout, OnEveryTabEachControlLiesInsideItsGroupAndApartFromTheOthers) {
    CTesselView& view = Start();
    CheckPlacement("file-to-file");
    QTest::mouseClick(view.Tab(1012), Qt::LeftButton);
    ASSERT_FALSE(view.IsSourceFile());
    CheckPlacement("live-to-file");
    QTest::mouseClick(view.Tab(1011), Qt::LeftButton);
    ASSERT_TRUE(view.IsSourceFile());
    // No person can choose the server tab; the engine's interfaces can.
    view.SelectModeButton(view.Tab(1025));
    CheckPlacement("file-to-server");
    Frame().SendCommand(ID_SHOW_AUDIO_SIGNAL);
    CheckPlacement("display-off");
}

TEST_F(ViewLayout, EveryTextFitsItsControlAndALabelKeepsClearOfTheControlBesideIt) {
    CTesselView& view = Start();
    for (CTabButton* tab : {view.Tab(1012), view.Tab(1011)}) {
        QTest::mouseClick(tab, Qt::LeftButton);
        const std::vector<Placed> shown = ShownControls();
        for (const Placed& p : shown) {
            if (auto* button = qobject_cast<QAbstractButton*>(p.widget);
                button != nullptr && p.control->kind != ControlKind::PushButton &&
                p.control->kind != ControlKind::OwnerDrawButton) {
                EXPECT_LE(button->sizeHint().width(), button->width()) << Name(p) << " is cut";
            }
            auto* label = qobject_cast<QLabel*>(p.widget);
            if (label == nullptr || label->text().isEmpty()) continue;
            const QFontMetrics metrics(label->font());
            const int textEnd = label->x() + metrics.horizontalAdvance(label->text());
            EXPECT_LE(textEnd, label->geometry().right() + 1) << Name(p) << " is cut";
            // The control to its right on its row.
            for (const Placed& q : shown) {
                const QRect r = q.widget->geometry();
                if (&q == &p || q.control->kind == ControlKind::GroupBox || r.left() < label->x()) continue;
                if (r.bottom() < label->y() || r.top() > label->geometry().bottom()) continue;
                EXPECT_GE(r.left() - textEnd, metrics.averageCharWidth()) << Name(p) << " touches " << Name(q);
            }
        }
    }
}

TEST_F(ViewLayout, TheDisabledRateListScrollsWithTheWheelToItsLastRate) {
    CTesselView& view = Start();
    QTest::mouseClick(view.Tab(1012), Qt::LeftButton);
    auto* list = qobject_cast<QListWidget*>(view.GetDlgItem(1049));
    ASSERT_NE(list, nullptr);
    ASSERT_FALSE(list->isEnabled());
    ASSERT_EQ(list->count(), 4);
    QListWidgetItem* last = list->item(3);
    ASSERT_FALSE(list->viewport()->rect().contains(list->visualItemRect(last)));
    // The wheel turned down over the list, where the mouse points.
    QWidget* viewport = list->viewport();
    const QPointF at = viewport->rect().center();
    QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    EXPECT_TRUE(list->viewport()->rect().contains(list->visualItemRect(last)));
    EXPECT_EQ(list->currentRow(), 0) << "the rate stays 8000";
    SaveScreenshot(Frame(), "scrolled");
}

TEST_F(ViewLayout, ASmallWindowKeepsTheFormClearOfTheStatusBarAndScrollsIt) {
    CTesselView& view = Start();
    QWidget& form = view.FormWidget();
    const QSize whole = form.size();
    Frame().resize(Frame().minimumSize());
    QApplication::processEvents();
    SaveScreenshot(Frame(), "small-window");
    ASSERT_LT(Frame().height(), whole.height());
    const QRect status = Frame().statusBar()->geometry();
    const QRect shownForm = form.visibleRegion().boundingRect().translated(form.mapTo(&Frame(), QPoint()));
    EXPECT_FALSE(shownForm.intersects(status)) << "the status bar covers the form";
    // The form stays whole: what the window cannot show is reached by scrolling.
    EXPECT_EQ(form.size(), whole);
    auto* scroller = qobject_cast<QScrollArea*>(form.parentWidget()->parentWidget());
    ASSERT_NE(scroller, nullptr);
    EXPECT_EQ(scroller->verticalScrollBar()->maximum(), whole.height() - scroller->viewport()->height());
    EXPECT_EQ(scroller->horizontalScrollBar()->maximum(), whole.width() - scroller->viewport()->width());
    // Tabbing into a control scrolls it into view.
    Edit(1005)->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(Edit(1005), Qt::Key_Tab);
    ASSERT_TRUE(Edit(1006)->hasFocus());
    const QRect copyright = Edit(1006)->geometry().translated(form.pos());
    EXPECT_TRUE(scroller->viewport()->rect().contains(copyright));
}

TEST_F(ViewLayout, TheStatusPanesCutTheirTextsAtTheirEdgesAndNeverOverlap) {
    Start();
    // The longest text the message pane shows.
    Frame().SetStatusText(IDS_ENCODING_TERMINATED);
    QStatusBar* bar = Frame().statusBar();
    const QList<QLabel*> panes = bar->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(panes.size(), 3);
    QLabel* message = panes[1];
    QLabel* clock = panes[2];
    ASSERT_EQ(message->text(), Frame().StatusPaneText(1));
    ASSERT_EQ(clock->text(), Frame().StatusPaneText(2));
    const auto textWidth = [](const QLabel* pane) {
        return pane->fontMetrics().horizontalAdvance(pane->text()) + 2 * pane->frameWidth();
    };
    // As small as a desktop whose title bars are lower than this style's lets the window be.
    Frame().setMinimumSize(Frame().minimumSize().boundedTo(QSize(300, 200)));
    for (const QSize size : {QSize(300, 200), QSize(900, 600)}) {
        SCOPED_TRACE(size.width());
        Frame().resize(size);
        QApplication::processEvents();
        ASSERT_EQ(Frame().size(), size);
        for (int i = 0; i < panes.size(); ++i) {
            EXPECT_TRUE(bar->rect().contains(panes[i]->geometry())) << i;
            for (int j = i + 1; j < panes.size(); ++j)
                EXPECT_FALSE(panes[i]->geometry().intersects(panes[j]->geometry()));
        }
        // The clock is always whole; the message is whole where the window has the room.
        EXPECT_GE(clock->width(), textWidth(clock));
        if (size.width() > 600) {
            EXPECT_GE(message->width(), textWidth(message));
        }
        if (size.width() == 300) SaveScreenshot(Frame(), "300x200");
    }
}

} // namespace
