// The monitor page's rules without its widgets: the value axes per unit and their fitted
// ranges, the time axis following or held, a capture looked at, the captures listed,
// the write flags and the markers.
#include "monitor/MonitorTool.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

std::shared_ptr<const Capture> capture(double pre = 2, double post = 3)
{
    auto c = std::make_shared<Capture>();
    c->trigger.preSeconds = pre;
    c->trigger.postSeconds = post;
    return c;
}

} // namespace

class MonitorToolTest : public QObject {
    Q_OBJECT
private slots:
    // 5 % headroom either side; a steady value gets 1 % of itself either side, at
    // least one unit.
    void fittedRange_data()
    {
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("upper");
        QTest::newRow("a ramp 0..100 rpm") << 0.0 << 100.0 << -5.0 << 105.0;
        QTest::newRow("a ramp down -200..-100") << -200.0 << -100.0 << -205.0 << -95.0;
        QTest::newRow("steady at 1500 rpm") << 1500.0 << 1500.0 << 1485.0 << 1515.0;
        QTest::newRow("noise on 1500 rpm") << 1499.0 << 1501.0 << 1485.0 << 1515.0;
        QTest::newRow("steady at -300 rpm") << -300.0 << -300.0 << -303.0 << -297.0;
        QTest::newRow("standstill") << 0.0 << 0.0 << -1.0 << 1.0;
        QTest::newRow("a small current 0.10..0.12 A") << 0.10 << 0.12 << -0.89 << 1.11;
        QTest::newRow("just wide enough 0..1.9") << 0.0 << 1.9 << -0.095 << 1.995;
    }
    void fittedRange()
    {
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(double, lower);
        QFETCH(double, upper);
        const AxisRange r = MonitorTool::fittedRange(low, high);
        QVERIFY2(qAbs(r.lower - lower) < 1e-9 && qAbs(r.upper - upper) < 1e-9,
                 qPrintable(u"%1..%2"_s.arg(r.lower).arg(r.upper)));
        QVERIFY(r.lower <= low && r.upper >= high);
    }

    // One axis per unit: rpm, A, V, % (the channels are rpm, rpm, A, V, V, %); an
    // axis is shown while one of its channels is.
    void axesPerUnit_data()
    {
        QTest::addColumn<QList<int>>("hidden");
        QTest::addColumn<QList<bool>>("axesShown");
        QTest::newRow("all channels") << QList<int>{} << QList<bool>{true, true, true, true};
        QTest::newRow("one speed of two") << QList<int>{0} << QList<bool>{true, true, true, true};
        QTest::newRow("both speeds") << QList<int>{0, 1} << QList<bool>{false, true, true, true};
        QTest::newRow("bus voltage, analog input stays") << QList<int>{3} << QList<bool>{true, true, true, true};
        QTest::newRow("both voltages") << QList<int>{3, 4} << QList<bool>{true, true, false, true};
        QTest::newRow("current and duty") << QList<int>{2, 5} << QList<bool>{true, false, true, false};
        QTest::newRow("none") << QList<int>{0, 1, 2, 3, 4, 5} << QList<bool>{false, false, false, false};
    }
    void axesPerUnit()
    {
        QFETCH(QList<int>, hidden);
        QFETCH(QList<bool>, axesShown);
        QCOMPARE(MonitorTool::axisCount(), 4);
        const std::array<int, ChannelCount> axisOf{0, 0, 1, 2, 2, 3};
        for (int c = 0; c < ChannelCount; ++c)
            QCOMPARE(MonitorTool::axisOf(c), axisOf[std::size_t(c)]);
        QCOMPARE(MonitorTool::axisChannel(2), int(Channel::BusVoltage)); // its colour labels the V axis
        MonitorTool tool;
        QSignalSpy told(&tool, &MonitorTool::channelShownChanged);
        for (int c : hidden)
            tool.setChannelShown(c, false);
        QCOMPARE(told.size(), hidden.size());
        for (int a = 0; a < 4; ++a)
            QCOMPARE(tool.axisShown(a), axesShown[a]);
    }

    // A zoomed axis keeps the user's scale until "适应窗口" or the next run.
    void zoomKeptUntilFitted()
    {
        MonitorTool tool;
        tool.zoomAxes({1, 3});
        QCOMPARE(tool.axisFitted(0), true);
        QCOMPARE(tool.axisFitted(1), false);
        QCOMPARE(tool.axisFitted(3), false);
        tool.setChannelShown(0, false);
        tool.setChannelShown(1, false);
        QCOMPARE(tool.axisFitted(0), false); // hidden: nothing to fit
        tool.fitAxes();
        QVERIFY(!tool.axisZoomed(1) && !tool.axisZoomed(3));
        tool.zoomAxes({2});
        tool.startRun();
        QVERIFY(!tool.axisZoomed(2));
    }

    // Following, the window ends at the newest sample, once there is more than a span
    // of them; a move by the user holds the view and keeps its width.
    void timeAxis_data()
    {
        QTest::addColumn<double>("userSpan"); // 0: the user never moved the view
        QTest::addColumn<double>("last");
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("upper");
        QTest::newRow("first seconds") << 0.0 << 3.0 << 0.0 << 10.0;
        QTest::newRow("exactly one span") << 0.0 << 10.0 << 0.0 << 10.0;
        QTest::newRow("later") << 0.0 << 25.5 << 15.5 << 25.5;
        QTest::newRow("zoomed to 2 s") << 2.0 << 25.0 << 23.0 << 25.0;
        QTest::newRow("zoomed below the least") << 0.001 << 25.0 << 24.99 << 25.0;
    }
    void timeAxis()
    {
        QFETCH(double, userSpan);
        QFETCH(double, last);
        QFETCH(double, lower);
        QFETCH(double, upper);
        MonitorTool tool;
        QSignalSpy following(&tool, &MonitorTool::followingChanged);
        if (userSpan > 0) {
            tool.userMovedView(userSpan);
            QVERIFY(!tool.following());
            QCOMPARE(following.size(), 1);
            tool.userMovedView(userSpan); // held already: not told again
            QCOMPARE(following.size(), 1);
            tool.setFollowing(true); // "回到最新" keeps the width
        }
        const AxisRange window = tool.followedWindow(last);
        QVERIFY2(qAbs(window.lower - lower) < 1e-9 && qAbs(window.upper - upper) < 1e-9,
                 qPrintable(u"%1..%2"_s.arg(window.lower).arg(window.upper)));
        tool.startRun();
        QVERIFY(tool.following());
        QCOMPARE(tool.spanSeconds(), MonitorTool::DefaultSpanSeconds);
    }

    // Looking at a capture holds the view on its window and clears the markers of the
    // live time axis; following again leaves it.
    void frozenCapture()
    {
        MonitorTool tool;
        QSignalSpy frozen(&tool, &MonitorTool::frozenChanged);
        QSignalSpy following(&tool, &MonitorTool::followingChanged);
        tool.setMarker(0, 4.0);
        tool.setMarker(1, 6.0);
        const auto shown = capture(0.5, 0.1);
        tool.freeze(shown);
        QCOMPARE(tool.frozen(), shown);
        QVERIFY(!tool.following());
        QCOMPARE(following.size(), 1);
        QCOMPARE(following.first().first().toBool(), false);
        QCOMPARE(tool.markers()[0], -1.0);
        QCOMPARE(tool.markers()[1], -1.0);
        tool.setFollowing(false); // "暂停" on a capture keeps it
        QCOMPARE(tool.frozen(), shown);
        tool.setFollowing(true);
        QVERIFY(!tool.frozen());
        QVERIFY(tool.following());
        QCOMPARE(frozen.size(), 2);
        tool.freeze(shown);
        tool.startRun(); // a new run shows itself
        QVERIFY(!tool.frozen());
    }

    void captureWindow_data()
    {
        QTest::addColumn<double>("pre");
        QTest::addColumn<double>("post");
        QTest::addColumn<double>("lower");
        QTest::addColumn<double>("upper");
        QTest::newRow("2 s before, 3 after") << 2.0 << 3.0 << -2.0 << 3.0;
        QTest::newRow("nothing before") << 0.0 << 0.1 << 0.0 << 0.1;
        QTest::newRow("an empty window") << 0.0 << 0.0 << 0.0 << 1.0;
    }
    void captureWindow()
    {
        QFETCH(double, pre);
        QFETCH(double, post);
        QFETCH(double, lower);
        QFETCH(double, upper);
        const AxisRange window = MonitorTool::captureWindow(*capture(pre, post));
        QCOMPARE(window.lower, lower);
        QCOMPARE(window.upper, upper);
    }

    // The list holds what the monitor still keeps; an unsaved capture counts until it
    // is written; the one looked at is found in it while it is listed.
    void captureList()
    {
        MonitorTool tool;
        QSignalSpy changed(&tool, &MonitorTool::capturesChanged);
        const auto a = capture(), b = capture(), c = capture();
        tool.addCapture(a, u"/captures/a.csv"_s, {a});
        tool.addCapture(b, QString(), {a, b});
        QCOMPARE(tool.unsavedCaptures(), 1);
        tool.freeze(a);
        QCOMPARE(tool.frozenEntry(), 0);
        tool.addCapture(c, QString(), {b, c}); // the monitor let a go
        QCOMPARE(tool.captureEntries().size(), std::size_t(2));
        QCOMPARE(tool.captureEntries()[0].capture, b);
        QCOMPARE(tool.captureEntries()[1].capture, c);
        QCOMPARE(tool.frozenEntry(), -1); // still looked at, no longer listed
        QCOMPARE(tool.unsavedCaptures(), 2);
        tool.freeze(c);
        QCOMPARE(tool.frozenEntry(), 1);
        tool.captureSaved(0, u"/elsewhere/b.csv"_s);
        QCOMPARE(tool.unsavedCaptures(), 1);
        QCOMPARE(tool.captureEntries()[0].csvPath, u"/elsewhere/b.csv"_s);
        QCOMPARE(changed.size(), 4);
    }

    // A flag is drawn while its time lies within the view or 5 % of its width beyond
    // either edge, and never over a capture looked at.
    void flagShown_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<bool>("frozen");
        QTest::addColumn<bool>("shown");
        // The view 10..20 s: half a second of margin either side.
        QTest::newRow("inside") << 15.0 << false << true;
        QTest::newRow("on the left edge") << 10.0 << false << true;
        QTest::newRow("within the left margin") << 9.5 << false << true;
        QTest::newRow("beyond the left margin") << 9.49 << false << false;
        QTest::newRow("within the right margin") << 20.5 << false << true;
        QTest::newRow("beyond the right margin") << 20.51 << false << false;
        QTest::newRow("inside, a capture looked at") << 15.0 << true << false;
    }
    void flagShown()
    {
        QFETCH(double, seconds);
        QFETCH(bool, frozen);
        QFETCH(bool, shown);
        MonitorTool tool;
        if (frozen)
            tool.freeze(capture());
        QCOMPARE(tool.flagShown(seconds, {10, 20}), shown);
    }

    // Flags are numbered in each run; those older than the plot's oldest point go,
    // the numbering goes on.
    void flagsNumberedAndDropped()
    {
        MonitorTool tool;
        for (double t : {1.0, 2.0, 3.0, 4.0})
            tool.addFlag(t, u"写入 %1 s"_s.arg(t));
        QCOMPARE(tool.dropFlagsBefore(2.5), 2);
        QCOMPARE(tool.dropFlagsBefore(2.5), 0);
        QCOMPARE(tool.flags().size(), std::size_t(2));
        QCOMPARE(tool.flags().front().seconds, 3.0);
        QCOMPARE(tool.flags().front().number, 3);
        QCOMPARE(tool.addFlag(5.0, QString()).number, 5);
        QCOMPARE(tool.dropFlagsBefore(100), 3);
        tool.addFlag(6.0, QString());
        tool.startRun();
        QVERIFY(tool.flags().empty());
        QCOMPARE(tool.addFlag(0.5, QString()).number, 1);
    }

    // Right clicks place the two markers in turn; clearing starts again with the first.
    void markersInTurn()
    {
        MonitorTool tool;
        QSignalSpy changed(&tool, &MonitorTool::markersChanged);
        tool.placeMarker(1.0);
        tool.placeMarker(2.0);
        tool.placeMarker(3.0);
        QCOMPARE(tool.markers()[0], 3.0);
        QCOMPARE(tool.markers()[1], 2.0);
        tool.clearMarkers();
        tool.placeMarker(5.0);
        QCOMPARE(tool.markers()[0], 5.0);
        QCOMPARE(tool.markers()[1], -1.0);
        tool.setMarker(2, 9.0); // no third marker
        QCOMPARE(changed.size(), 5);
    }
};

QTEST_GUILESS_MAIN(MonitorToolTest)
#include "tst_monitortool.moc"
