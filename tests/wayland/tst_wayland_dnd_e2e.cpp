// SPDX-License-Identifier: GPL-3.0-or-later
#include "WaylandSession.h"

#include <QImage>
#include <QTemporaryDir>
#include <QUrl>

// Files dragged between Pellori running natively and native Wayland programs: from Nautilus (GTK 4
// on Wayland) onto the strip, and a chip out of the card into a window that takes file drops.
namespace {

const QPoint kStrip(Desktop::closedPanel.center().x(), 12);
// Far below the card, over the other program's window.
const QPoint kBelow(756, 700);

// Inside the open card: the page starts 24 below the top and 16 in; the chips follow the AirDrop
// box (62), a gap, the divider and another gap; they are 62 × 56, 10 apart.
QPoint chipCentre(int index)
{
    return {Desktop::openPanel.left() + 16 + 62 + 12 + 1 + 12 + 31 + index * (62 + 10), 24 + 60};
}

QByteArray encoded(const QString &path) { return QUrl::fromLocalFile(path).toEncoded(); }

// The output as the compositor shows it (sway's screen copy, through grim).
QImage screenShot(const QString &path)
{
    QProcess grim;
    grim.start(QStringLiteral("grim"), {path});
    if (!grim.waitForFinished(10000) || grim.exitCode() != 0)
        return {};
    return QImage(path).convertToFormat(QImage::Format_RGB32);
}

// Where two shots differ inside `area`.
QRect changedIn(const QImage &before, const QImage &after, const QRect &area)
{
    QRect found;
    if (before.size() != after.size())
        return found;
    const QRect clipped = area & before.rect();
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            if (before.pixel(x, y) != after.pixel(x, y))
                found |= QRect(x, y, 1, 1);
        }
    }
    return found;
}

// One colour all over `area`: nothing drawn there.
bool isPlain(const QImage &shot, const QRect &area)
{
    const QRect clipped = area & shot.rect();
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            if (shot.pixel(x, y) != shot.pixel(clipped.topLeft()))
                return false;
        }
    }
    return true;
}

// The rectangle of the view sway shows for `appId`.
QRect swayViewRect(const QJsonObject &node, const QString &appId)
{
    if (node.value("app_id").toString() == appId) {
        const QJsonObject r = node.value("rect").toObject();
        return QRect(r.value("x").toInt(), r.value("y").toInt(), r.value("width").toInt(), r.value("height").toInt());
    }
    for (const char *key : {"nodes", "floating_nodes"}) {
        for (const QJsonValue &child : node.value(key).toArray()) {
            const QRect found = swayViewRect(child.toObject(), appId);
            if (!found.isEmpty())
                return found;
        }
    }
    return {};
}

} // namespace

class TestWaylandDnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"), "runs in the isolated Wayland session");
        QVERIFY(m_shots.isValid());
        QVERIFY(m_pointer.start());
        QVERIFY(m_pointer.moveTo(kBelow.x(), kBelow.y()));
        if (!underKWin()) {
            // A keyboard on the seat: the headless compositor has none of its own.
            m_keyboard.start(QStringLiteral("wtype"), {QStringLiteral("-s"), QStringLiteral("600000"),
                                                        QStringLiteral("-k"), QStringLiteral("F24")});
            QVERIFY(m_keyboard.waitForStarted(10000));
        }
    }

    void init()
    {
        QFile::remove(PelloriProcess::dataPath(QStringLiteral("shelf.json")));
        QFile::remove(PelloriProcess::configPath());
    }

    // A file dragged from Nautilus onto the closed strip opens the card on the files page and
    // lands on the shelf where it is let go over the card.
    void fileFromNautilusLands()
    {
        if (underKWin())
            QSKIP("KWin 5.27 gives its screen only to its own screenshot tool; the file is found on sway's");
        QTemporaryDir folder(QDir::home().filePath(QStringLiteral("nautilus-XXXXXX")));
        QVERIFY(folder.isValid());
        const QString path = folder.filePath(QStringLiteral("from nautilus.txt"));
        STEP(startPellori());

        QProcess nautilus;
        nautilus.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        nautilus.setStandardErrorFile(QProcess::nullDevice());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("wayland"));
        nautilus.setProcessEnvironment(env);
        nautilus.start(QStringLiteral("nautilus"), {QStringLiteral("--new-window"), folder.path()});
        QVERIFY(nautilus.waitForStarted(10000));
        QRect window;
        QTRY_VERIFY_WITH_TIMEOUT(!(window = swayViewRect(swayTree(), QStringLiteral("org.gnome.Nautilus"))).isEmpty(),
                                 20000);

        // The file is where the window changes as it comes into the empty folder: the upper third,
        // above the page an empty folder shows in the middle.
        const QRect upper(window.topLeft(), QSize(window.width(), window.height() / 3));
        // Loaded: the page of an empty folder shows in the middle of the window.
        const QRect middle(window.center().x() - 200, window.top() + window.height() / 3, 400, window.height() / 3);
        QRect file;
        QVERIFY(newFileChanges(middle, upper, path, file));

        QVERIFY(m_pointer.moveTo(file.center().x(), file.center().y()));
        QVERIFY(m_pointer.press());
        QVERIFY(glide(file.center(), file.center() + QPoint(30, 10)));
        QVERIFY(glide(file.center() + QPoint(30, 10), kStrip + QPoint(0, 60)));
        QVERIFY(glide(kStrip + QPoint(0, 60), kStrip));
        QVERIFY(restUntil(kStrip, "open module=files"));
        const QPoint onCard(Desktop::openPanel.left() + 84, 150);
        QVERIFY(glide(kStrip, onCard));
        QVERIFY(restUntil(onCard, nullptr));
        QVERIFY(m_pointer.release());
        QTRY_COMPARE_WITH_TIMEOUT(PelloriProcess::storedShelf(), QStringList{path}, 20000);

        // The drop unpinned the card: leaving closes it.
        const int before = closings(*m_pellori);
        QVERIFY(glide(onCard, kBelow));
        QTRY_COMPARE_WITH_TIMEOUT(closings(*m_pellori), before + 1, 20000);
        nautilus.kill();
        nautilus.waitForFinished(5000);
    }

    // A chip dragged out of the card into another program's window hands it the file's URI, as a
    // copy; the card stays open under the drag and closes behind the drop.
    void chipDraggedOutDeliversItsFile()
    {
        QTemporaryDir files;
        QVERIFY(files.isValid());
        const QString report = files.filePath(QStringLiteral("report 2024.txt"));
        PelloriProcess::writeFile(report, "x");
        PelloriProcess::writeFile(PelloriProcess::dataPath(QStringLiteral("shelf.json")),
                                  QJsonDocument(QJsonArray{report}).toJson(QJsonDocument::Compact));
        PelloriProcess::writeFile(PelloriProcess::configPath(), R"({"lastModule": "files"})");

        QProcess target;
        target.start(QStringLiteral(NATIVE_WINDOW), {QStringLiteral("--drops")});
        QVERIFY(target.waitForStarted(10000));
        QByteArray said;
        QTRY_VERIFY2_WITH_TIMEOUT((said += target.readAll()).contains("shown"), said.constData(), 20000);
        STEP(startPellori());

        QVERIFY(hoverStrip(m_pointer, *m_pellori));
        QVERIFY(m_pellori->errorOutput().contains("open module=files"));
        const QPoint chip = chipCentre(0);
        QVERIFY(glide(kStrip, chip));
        QVERIFY(restUntil(chip, nullptr));
        const int before = closings(*m_pellori);
        QVERIFY(m_pointer.press());
        QVERIFY(glide(chip, chip + QPoint(40, 0)));
        QVERIFY(glide(chip + QPoint(40, 0), kBelow));
        QTRY_VERIFY2_WITH_TIMEOUT(restOn(m_pointer, *m_pellori, kBelow) && (said += target.readAll()).contains("entered"), said.constData(),
                                  20000);
        QCOMPARE(closings(*m_pellori), before);
        QVERIFY(m_pointer.release());
        QTRY_VERIFY2_WITH_TIMEOUT((said += target.readAll()).contains("dropped "), said.constData(), 20000);
        const QByteArray dropped = said.mid(said.indexOf("dropped "));
        QCOMPARE(dropped.left(dropped.indexOf('\n')), "dropped " + encoded(report));
        // A copy: the file and the shelf stay as they were.
        QVERIFY(QFile::exists(report));
        QCOMPARE(PelloriProcess::storedShelf(), QStringList{report});
        QTRY_COMPARE_WITH_TIMEOUT(closings(*m_pellori), before + 1, 20000);
        QCOMPARE(m_pellori->process().state(), QProcess::Running);

        target.kill();
        target.waitForFinished(5000);
    }

    void cleanup()
    {
        if (QTest::currentTestFailed()) {
            qInfo("Pellori said:\n%s", m_pellori->errorOutput().constData());
            m_pointer.release();
        }
        m_pellori->process().terminate();
        m_pellori->process().waitForFinished(20000);
        QVERIFY(m_pointer.moveTo(kBelow.x(), kBelow.y()));
    }

    void cleanupTestCase()
    {
        m_keyboard.kill();
        m_keyboard.waitForFinished(5000);
    }

private:
    void startPellori()
    {
        m_pellori = std::make_unique<PelloriProcess>();
        QVERIFY(m_pellori->launch({"QT_QPA_PLATFORM", "PELLORI_WAYLAND", "PELLORI_DEBUG="}));
        QTRY_VERIFY_WITH_TIMEOUT(m_pellori->errorOutput().contains("started notch="), 20000);
    }

    // Writes `path` once something shows in `loaded` and the window is still, and finds where that
    // changed what is shown in `area`.
    bool newFileChanges(const QRect &loaded, const QRect &area, const QString &path, QRect &changed)
    {
        const QString beforePath = m_shots.filePath(QStringLiteral("before.png"));
        const QString afterPath = m_shots.filePath(QStringLiteral("after.png"));
        QElapsedTimer timer;
        timer.start();
        QImage before = screenShot(beforePath);
        while (timer.elapsed() < 20000) {
            const QImage again = screenShot(beforePath);
            const bool still = !before.isNull() && changedIn(before, again, area).isEmpty();
            before = again;
            if (still && !isPlain(before, loaded))
                break;
        }
        PelloriProcess::writeFile(path, "x");
        while (timer.elapsed() < 40000) {
            changed = changedIn(before, screenShot(afterPath), area);
            if (!changed.isEmpty())
                return true;
        }
        return false;
    }

    // The hand moves in steps of about 20 pixels, as a drag source sees a hand move.
    bool glide(QPoint from, QPoint to)
    {
        const QPoint delta = to - from;
        const int steps = std::max(1, delta.manhattanLength() / 20);
        for (int i = 1; i <= steps; ++i) {
            const QPoint p = from + delta * i / steps;
            if (!m_pointer.moveTo(p.x(), p.y()))
                return false;
            m_pellori->process().waitForReadyRead(10);
        }
        return true;
    }

    // Rests on `point`, moving a little, until Pellori says `line` (or a moment without one).
    bool restUntil(QPoint point, const char *line)
    {
        QElapsedTimer timer;
        timer.start();
        do {
            if (!restOn(m_pointer, *m_pellori, point))
                return false;
            if (line && m_pellori->errorOutput().contains(line))
                return true;
        } while (line && timer.elapsed() < 20000);
        return !line;
    }

    QTemporaryDir m_shots;
    QProcess m_keyboard;
    CompositorPointer m_pointer;
    std::unique_ptr<PelloriProcess> m_pellori = std::make_unique<PelloriProcess>();
};

QTEST_GUILESS_MAIN(TestWaylandDnd)
#include "tst_wayland_dnd_e2e.moc"
