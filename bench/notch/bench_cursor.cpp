// SPDX-License-Identifier: GPL-3.0-or-later
// The controller's share of every pointer movement on the desktop, in the three states it meets.
#include "support/ControllerFixture.h"

#include <QCoreApplication>
#include <QTest>
#include <cstdlib>
#include <new>

namespace {

long g_allocations = 0;

void states()
{
    QTest::addColumn<int>("state");
    QTest::newRow("closed, outside the notch") << 0;
    QTest::newRow("closed, inside with an open pending") << 1;
    QTest::newRow("open, inside the panel") << 2;
}

// Puts the controller into `state` and returns where the pointer then keeps moving.
QPointF prepare(ControllerFixture &f, int state)
{
    f.controller.start();
    QCoreApplication::sendPostedEvents();
    const QPointF notch = f.controller.geometry()->notchRect().center();
    if (state == 1) {
        f.monitors.moveTo(notch);
        return notch;
    }
    if (state == 2) {
        f.monitors.moveTo(notch);
        f.clock.advance(1);
        return QPointF(700, 900);
    }
    return QPointF(100, 100);
}

} // namespace

// Counts heap allocations, so the benchmark can show that the pointer path makes none.
void *operator new(std::size_t size)
{
    ++g_allocations;
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }

class BenchCursor : public QObject
{
    Q_OBJECT

private slots:
    void allocations_data() { states(); }
    void allocations()
    {
        QFETCH(int, state);
        ControllerFixture f;
        const QPointF point = prepare(f, state);
        constexpr int calls = 100'000;
        const long before = g_allocations;
        for (int i = 0; i < calls; ++i)
            f.monitors.moveTo(point);
        qInfo("%ld allocations in %d calls", g_allocations - before, calls);
        QCOMPARE(f.controller.isOpen(), state == 2);
    }

    void cursorMoved_data() { states(); }
    void cursorMoved()
    {
        QFETCH(int, state);
        ControllerFixture f;
        const QPointF point = prepare(f, state);
        QBENCHMARK {
            f.monitors.moveTo(point);
        }
        QCOMPARE(f.controller.isOpen(), state == 2);
    }
};

QTEST_GUILESS_MAIN(BenchCursor)
#include "bench_cursor.moc"
