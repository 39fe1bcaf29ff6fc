// SPDX-License-Identifier: GPL-3.0-or-later
// Loading a long shelf at start: the store against the anchor of reading and parsing the same
// file alone, which any load pays. The files exist (empty, in one temporary folder).
#include "shelf/FileShelfStore.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

class BenchShelfStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The files in a folder of their own, as a user's are: the load looks through the shelf
        // file's folder for the leftovers of interrupted saves.
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("files")));
        QByteArray json = "[";
        for (int i = 0; i < items; ++i) {
            const QString path = m_dir.filePath(QStringLiteral("files/file-%1.txt").arg(i));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            json += (i ? ",\"" : "\"") + path.toUtf8() + '"';
        }
        json += ']';
        m_shelfPath = m_dir.filePath(QStringLiteral("shelf.json"));
        QFile f(m_shelfPath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(json);
    }
    void load_data()
    {
        QTest::addColumn<bool>("store");
        QTest::newRow("anchor: read and parse") << false;
        QTest::newRow("FileShelfStore") << true;
    }
    void load()
    {
        QFETCH(bool, store);
        QBENCHMARK {
            if (store) {
                FileShelfStore shelf(m_shelfPath);
                QCOMPARE(shelf.count(), items);
            } else {
                QFile f(m_shelfPath);
                QVERIFY(f.open(QIODevice::ReadOnly));
                QCOMPARE(QJsonDocument::fromJson(f.readAll()).array().size(), items);
            }
        }
    }

private:
    static constexpr int items = 100000;
    QTemporaryDir m_dir;
    QString m_shelfPath;
};

QTEST_GUILESS_MAIN(BenchShelfStore)
#include "bench_shelfstore.moc"
