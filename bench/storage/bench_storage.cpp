// SPDX-License-Identifier: GPL-3.0-or-later
// What the checked save costs against QSaveFile's (the anchor, run alongside): the same bytes,
// the same folder. The checked save also syncs the file and its folder to the disk.
#include "model/Storage.h"

#include <QSaveFile>
#include <QTemporaryDir>
#include <QtTest>

class BenchStorage : public QObject
{
    Q_OBJECT

private slots:
    void save_data()
    {
        QTest::addColumn<bool>("checked");
        QTest::addColumn<int>("size");
        for (const int size : {2 << 10, 10 << 20}) {
            QTest::addRow("QSaveFile, %d bytes", size) << false << size;
            QTest::addRow("Storage::writeAtomically, %d bytes", size) << true << size;
        }
    }
    void save()
    {
        QFETCH(bool, checked);
        QFETCH(int, size);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f.json"));
        const QByteArray bytes(size, 'x');
        QBENCHMARK {
            if (checked) {
                Storage::writeAtomically(path, bytes);
            } else {
                QSaveFile file(path);
                file.open(QIODevice::WriteOnly);
                file.write(bytes);
                file.commit();
            }
        }
    }
};

QTEST_GUILESS_MAIN(BenchStorage)
#include "bench_storage.moc"
