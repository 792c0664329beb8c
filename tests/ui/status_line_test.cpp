/*
 * Checks a one-line status display by its painted pixels and by what accessibility clients get
 * from it. Tests set a text with ShowStatus, then either grab the widget and measure the box
 * around its blue pixels, or query the accessible interface and the recorded events. Several
 * limits come from the metrics of the widget's own font, so they adapt to the face in use.
 */
#include "ui/main/status_line.h"
#include "widget_input.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QFontMetrics>
#include <QImage>

#include <climits>
#include <vector>

using namespace sonelle;

namespace {

// Holds copies of what the tests compare, because the event itself need not outlive the handler
// call. The object pointer is not owned.
struct Announcement {
    QObject* object;
    QAccessible::Event type;
    QString inserted;
};

// Accessibility events go to one process-wide handler; the fixture puts it in place for
// the length of a test.
std::vector<Announcement>* g_announcements = nullptr;

// The handler is a plain function pointer and cannot capture the fixture, so it reaches the vector
// through the global. Only a TextUpdated event may be cast to the text update class; for other
// types the inserted text stays empty.
void recordAnnouncement(QAccessibleEvent* event)
{
    if (!g_announcements)
        return;
    QString inserted;
    if (event->type() == QAccessible::TextUpdated)
        inserted = static_cast<QAccessibleTextUpdateEvent*>(event)->textInserted();
    g_announcements->push_back({event->object(), event->type(), inserted});
}

// The extent of the text's blue pixels (anti-aliased edges included).
struct InkBox {
    // The limits start inside out, so the first pixel found replaces all four; a right edge still
    // at -1 means no ink.
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    int pureBlue = 0;
    bool empty() const { return right < 0; }
};

InkBox blueInk(StatusLine& line)
{
    const QImage image = line.grab().toImage().convertToFormat(QImage::Format_RGB32);
    InkBox box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The face colour D4 D0 C8 has enough blue to pass the first test and is rejected by
            // its red. An edge pixel half covered by text, about 6A 68 E3, counts as ink; one
            // covered by less than roughly a quarter does not.
            if (c.blue() < 0xC0 || c.red() > 0xA0 || c.green() > 0xA0)
                continue;
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            box.right = std::max(box.right, x);
            box.bottom = std::max(box.bottom, y);
            box.pureBlue += c.rgb() == StatusLine::kTextColor.rgb();
        }
    }
    return box;
}

struct StatusLineTest : ::testing::Test {
    StatusLineTest()
    {
        line.resize(300, 40);  // the fixed height wins
        line.setPalette(QPalette(QColor(0xD4, 0xD0, 0xC8)));
        g_announcements = &announcements;
        previousHandler = QAccessible::installUpdateHandler(recordAnnouncement);
    }
    // This body runs before the members are destroyed, so events sent while the line goes away no
    // longer reach the vector, which is destroyed before it.
    ~StatusLineTest() override
    {
        QAccessible::installUpdateHandler(previousHandler);
        g_announcements = nullptr;
    }

    StatusLine line;
    std::vector<Announcement> announcements;
    QAccessible::UpdateHandler previousHandler = nullptr;
};

}  // namespace

TEST_F(StatusLineTest, IsOneFixedLineOfBlueTahoma)
{
    EXPECT_EQ(line.height(), StatusLine::kHeight);
    EXPECT_EQ(StatusLine::kHeight, 18);
    EXPECT_EQ(StatusLine::kTextColor, QColor(0x0000FF));
    EXPECT_EQ(line.font().families(), (QStringList{QStringLiteral("Tahoma"), QStringLiteral("Noto Sans CJK TC")}));
    EXPECT_EQ(line.font().pointSize(), 9);
    EXPECT_TRUE(line.text().isEmpty());
    // Also shows that the bare background is not taken for ink, which the other pixel checks rely
    // on.
    EXPECT_TRUE(blueInk(line).empty());
}

TEST_F(StatusLineTest, TextIsDrawnFromTwoOneAndReplacedWhole)
{
    line.ShowStatus(QStringLiteral("HHHH 1:23 / 4:56 | WAV | 44100 Hz"));
    EXPECT_EQ(line.text(), QStringLiteral("HHHH 1:23 / 4:56 | WAV | 44100 Hz"));
    const QFontMetrics metrics(line.font());
    InkBox box = blueInk(line);
    ASSERT_FALSE(box.empty());
    EXPECT_GE(box.left, 2);
    EXPECT_LE(box.left, 4) << "a capital H starts within its small side bearing";
    // The top of the ascent is at y 1, so capitals start where the ascent and cap height
    // differ.
    EXPECT_NEAR(box.top, 1 + metrics.ascent() - metrics.capHeight(), 1);
    EXPECT_GT(box.pureBlue, 0) << "the stems are drawn in #0000FF";

    // Each text replaces the previous one completely.
    line.ShowStatus(QStringLiteral("H"));
    box = blueInk(line);
    ASSERT_FALSE(box.empty());
    // Any remains of the longer text would push the right edge far past the advance of a single H.
    EXPECT_LE(box.right, 2 + metrics.horizontalAdvance(QLatin1Char('H')));

    line.ShowStatus(QString());
    EXPECT_TRUE(blueInk(line).empty());
}

TEST_F(StatusLineTest, LongTextIsCutAtTheRightNotWrapped)
{
    line.resize(100, StatusLine::kHeight);
    // The spaces offer places to wrap. Ink within the last five columns and none below the first
    // line show that the text runs on to the edge instead.
    line.ShowStatus(QStringLiteral("HHHHHHHHHHHHHHHH HHHHHHHHHHHHHHHH HHHHHHHHHHHHHHHH"));
    const InkBox box = blueInk(line);
    EXPECT_GE(box.right, 95);
    EXPECT_LT(box.bottom, 1 + QFontMetrics(line.font()).height()) << "one line only";
}

TEST_F(StatusLineTest, PlacedRightTheTextEndsFivePixelsFromTheEdgeAndIsCentred)
{
    line.resize(230, 20);
    // The resize above sets the width only, as the height is still fixed at 18; this moves the
    // fixed height to 20.
    line.setFixedHeight(20);
    line.setPlacement(StatusLine::Placement::RightCentred);
    for (const QString& text : {QStringLiteral("共 3 首音樂、總時間：12:45"), QStringLiteral("HHH 1:23")}) {
        SCOPED_TRACE(text.toStdString());
        line.ShowStatus(text);
        const InkBox box = blueInk(line);
        ASSERT_FALSE(box.empty());
        // The last glyph ends at most its side bearing short of x = width - 5.
        EXPECT_LE(box.right, 230 - 5 - 1);
        // Column 224 is the last one left of x = 225, so the ink may end anywhere from 221 to 224.
        EXPECT_GE(box.right, 230 - 5 - 4);
        EXPECT_GT(box.left, 230 / 4);
        // Centred: as much room above the ink as below it, give or take the face's own
        // spacing above and below its glyphs.
        EXPECT_NEAR(box.top, 20 - 1 - box.bottom, 3);
        EXPECT_GE(box.top, 0);
        EXPECT_LE(box.bottom, 19);
        // Checks the origin against the advance width, which unlike the ink includes the last
        // glyph's side bearing.
        EXPECT_NEAR(line.textOrigin().x() + QFontMetrics(line.font()).horizontalAdvance(text), 230 - 5, 1);
    }
}

TEST_F(StatusLineTest, AssistiveTechnologiesReadTheText)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&line);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::StatusBar);
    QAccessibleTextInterface* text = accessible->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->characterCount(), 0);

    const QString status = QStringLiteral("已停止 0:00 | MP3 | 立體聲");
    line.ShowStatus(status);
    EXPECT_EQ(accessible->text(QAccessible::Name), status);
    EXPECT_EQ(text->characterCount(), status.size());
    EXPECT_EQ(text->text(0, text->characterCount()), status);
    EXPECT_EQ(text->text(0, -1), status);
    // The three Han characters and the space take offsets 0 to 3, so the time is at 4 to 7 and the
    // end offset 8 is exclusive. Below, a range beyond the text is cut to it.
    EXPECT_EQ(text->text(4, 8), QStringLiteral("0:00"));
    EXPECT_EQ(text->text(-5, 1000), status);

    const QRect fourth = text->characterRect(4);
    EXPECT_FALSE(fourth.isEmpty());
    EXPECT_EQ(text->offsetAtPoint(fourth.center()), 4);
    // Hit testing takes screen coordinates, hence the mapping. The point at x 1 lies left of the
    // text, which starts at x 2, so no character is found.
    EXPECT_EQ(text->offsetAtPoint(line.mapToGlobal(QPoint(1, 5))), -1);
    EXPECT_TRUE(text->characterRect(status.size()).isEmpty());

    line.ShowStatus(QStringLiteral("0:01"));
    // The interface obtained before the change must give the new text, not a copy from when it was
    // queried.
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("0:01"));
    EXPECT_EQ(text->text(0, -1), QStringLiteral("0:01"));
}

TEST_F(StatusLineTest, EveryChangeIsAnnounced)
{
    // Qt hands events on only while assistive technology listens, which needs a platform
    // with an accessibility bridge: xcb with an AT-SPI bus and
    // QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 (the offscreen platform has none).
    if (!QAccessible::isActive())
        GTEST_SKIP() << "no assistive technology listening on this platform";

    const QString status = QStringLiteral("已停止 0:00");
    line.ShowStatus(status);
    // A changed text sends two events, the name first and then the text, so the next change brings
    // the total to four. The assertion also guards the indexing below.
    ASSERT_EQ(announcements.size(), 2u);
    EXPECT_EQ(announcements[0].object, &line);
    EXPECT_EQ(announcements[0].type, QAccessible::NameChanged);
    EXPECT_EQ(announcements[1].type, QAccessible::TextUpdated);
    EXPECT_EQ(announcements[1].inserted, status);

    line.ShowStatus(status);
    EXPECT_EQ(announcements.size(), 2u) << "no news, no announcement";
    line.ShowStatus(QStringLiteral("0:01"));
    EXPECT_EQ(announcements.size(), 4u);
}
