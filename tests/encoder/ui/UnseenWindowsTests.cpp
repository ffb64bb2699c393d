// Windows that nobody can watch: while the object lives no expose or update draws them, and drawing on
// demand still does; they are shown and active all the same.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QTest>
#include <QWidget>
#include <optional>

#include "ui/session/UnseenWindows.h"

namespace {

class Counted : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        ++paints;
        QPainter(this).fillRect(rect(), Qt::red);
    }
};

TEST(UnseenWindows, NoWindowIsDrawnWhileUnseenYetGrabDrawsIt) {
    for (const bool unseen : {true, false}) {
        SCOPED_TRACE(unseen);
        std::optional<CUnseenWindows> nobodyLooks;
        if (unseen) nobodyLooks.emplace();
        Counted window;
        window.resize(40, 30);
        window.show();
        QTest::qWait(20);
        window.update();
        window.repaint();
        QTest::qWait(20);
        EXPECT_EQ(window.paints == 0, unseen);
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(QApplication::activeWindow(), &window);

        const int before = window.paints;
        EXPECT_EQ(window.grab().toImage().pixelColor(5, 5), QColor(Qt::red));
        EXPECT_EQ(window.paints, before + 1);
    }
}

} // namespace
