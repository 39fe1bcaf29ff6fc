#include "PelloriProcess.h"

#include <QJsonArray>

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    // The preferences correct what is stored as soon as the program starts, and write only what they corrected.
    void correctsStoredPreferences()
    {
        PelloriProcess::writeFile(PelloriProcess::configPath(),
                                  R"({"enabledModules": [], "enabledComponents": ["todos", 3]})");
        PelloriProcess pellori;
        QVERIFY(pellori.start());
        QTRY_VERIFY_WITH_TIMEOUT(
            PelloriProcess::readObject(PelloriProcess::configPath()).value("enabledComponents").toArray().size() == 7,
            10000);
        const QJsonObject stored = PelloriProcess::readObject(PelloriProcess::configPath());
        QCOMPARE(stored.value("enabledModules").toArray(), QJsonArray{"tasks"});
        QStringList components;
        for (const auto &c : stored.value("enabledComponents").toArray())
            components << c.toString();
        components.sort();
        QCOMPARE(components, (QStringList{"airdrop", "clipboardHistory", "focusTimer", "nowPlaying", "shelf",
                                          "todos", "transport"}));
        QVERIFY(!stored.contains("lastModule"));
        QCOMPARE(pellori.process().state(), QProcess::Running);
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
