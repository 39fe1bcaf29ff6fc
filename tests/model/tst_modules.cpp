// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/NotchModule.h"

#include <QtTest>

// Pins down the names, titles, symbols and order of the modules and components, and the lookup
// from a raw value back to an enumerator. Whole lists are compared, so an added, dropped or
// reordered entry fails the test. For the creation test, Qt Test runs the slot ending in _data
// first and then the test slot once for each row; the slots share no state.
class TestModules : public QObject
{
    Q_OBJECT

private slots:
    void modulesInCanonicalOrder()
    {
        QStringList raws, titles, symbols;
        // One pass fills all three lists, so an index means the same module in each: index 1 is
        // "files", "Tray" and "tray.full".
        for (auto m : Notch::allModules()) {
            raws << Notch::rawValue(m);
            titles << Notch::title(m);
            symbols << Notch::symbol(m);
        }
        QCOMPARE(raws, (QStringList{"tasks", "files", "music", "clipboard"}));
        QCOMPARE(titles, (QStringList{"Tasks", "Tray", "Music", "Clipboard"}));
        QCOMPARE(symbols, (QStringList{"checklist", "tray.full", "music.note", "doc.on.clipboard"}));
    }

    void componentsBelongToTheirModes()
    {
        QStringList raws, titles;
        for (auto c : Notch::allComponents()) {
            raws << Notch::rawValue(c);
            titles << Notch::title(c);
        }
        QCOMPARE(raws, (QStringList{"todos", "focusTimer", "airdrop", "shelf", "nowPlaying", "transport",
                                    "clipboardHistory"}));
        QCOMPARE(titles, (QStringList{"To-do list", "Focus timer", "AirDrop", "File shelf", "Now playing",
                                      "Playback controls", "History"}));
        QCOMPARE(Notch::components(NotchModule::tasks),
                 (QList<NotchComponent>{NotchComponent::todos, NotchComponent::focusTimer}));
        QCOMPARE(Notch::components(NotchModule::files),
                 (QList<NotchComponent>{NotchComponent::airdrop, NotchComponent::shelf}));
        QCOMPARE(Notch::components(NotchModule::music),
                 (QList<NotchComponent>{NotchComponent::nowPlaying, NotchComponent::transport}));
        QCOMPARE(Notch::components(NotchModule::clipboard), QList<NotchComponent>{NotchComponent::clipboardHistory});
        // The lists above check only the way from module to component. This checks the way back:
        // module(airdrop) has to be files, because only its list contains airdrop.
        for (auto c : Notch::allComponents())
            QVERIFY(Notch::components(Notch::module(c)).contains(c));
    }

    void creationFromRawValue_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<int>("module");    // -1: none
        QTest::addColumn<int>("component"); // -1: none
        QTest::newRow("module raw value") << "music" << int(NotchModule::music) << -1;
        QTest::newRow("files keeps its raw value") << "files" << int(NotchModule::files) << -1;
        // Titles are for display only and must not resolve, or a stored title would pass for a raw
        // value.
        QTest::newRow("title is not a raw value") << "Tasks" << -1 << -1;
        QTest::newRow("Tray names no mode") << "Tray" << -1 << -1;
        QTest::newRow("leading space") << " tasks" << -1 << -1;
        QTest::newRow("empty") << "" << -1 << -1;
        QTest::newRow("component") << "focusTimer" << -1 << int(NotchComponent::focusTimer);
        QTest::newRow("component in lower case") << "focustimer" << -1 << -1;
        QTest::newRow("clipboardHistory") << "clipboardHistory" << -1 << int(NotchComponent::clipboardHistory);
    }

    void creationFromRawValue()
    {
        QFETCH(QString, raw);
        QFETCH(int, module);
        QFETCH(int, component);
        // Both lookups get every string, so a row also shows that the other enum does not claim
        // the name: "music" is a module and no component.
        const auto m = Notch::moduleFromRaw(raw);
        const auto c = Notch::componentFromRaw(raw);
        QCOMPARE(m ? int(*m) : -1, module);
        QCOMPARE(c ? int(*c) : -1, component);
    }
};

QTEST_GUILESS_MAIN(TestModules)
#include "tst_modules.moc"
