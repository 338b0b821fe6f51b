// The colours of the runs a page keeps: a run keeps the colour it was drawn in for as
// long as it is kept, however many runs come and go after it, and no two runs kept
// share a colour.
#include "app/PageControls.h"

#include <QtTest>

#include <set>

class TestPageControls : public QObject {
    Q_OBJECT
private slots:
    void runsKeepTheirColours_data();
    void runsKeepTheirColours();
};

void TestPageControls::runsKeepTheirColours_data()
{
    QTest::addColumn<int>("kept"); // how many runs the test keeps at most
    QTest::addColumn<int>("runs"); // how many finish
    QTest::newRow("one") << 8 << 1;
    QTest::newRow("all eight") << 8 << 8;
    QTest::newRow("the oldest dropped once") << 8 << 9;
    QTest::newRow("every colour reused twice") << 8 << 21;
    QTest::newRow("fewer kept than colours") << 3 << 10;
}

void TestPageControls::runsKeepTheirColours()
{
    QFETCH(int, kept);
    QFETCH(int, runs);
    RunColours colours;
    std::deque<QColor> drawn; // the colour each run kept was drawn in, the oldest first
    for (int run = 0; run < runs; ++run) {
        drawn.push_back(colours.next());
        if (int(drawn.size()) > kept)
            drawn.pop_front();
        colours.runFinished(drawn.size());
        std::set<QRgb> distinct;
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            QCOMPARE(colours.of(i), drawn[i]);
            distinct.insert(drawn[i].rgb());
        }
        QCOMPARE(distinct.size(), drawn.size());
    }
}

QTEST_MAIN(TestPageControls)
#include "tst_pagecontrols.moc"
