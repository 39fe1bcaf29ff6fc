// SPDX-License-Identifier: GPL-3.0-or-later
// Drives the four stores for the tests that need another process: a restart, or one to kill.
//   storedriver show NAME PATH ITEMS   loads one store and prints what it holds, as a JSON array
//   storedriver load FOLDER ITEMS      loads all four stores from FOLDER and exits
//   storedriver churn FOLDER ITEMS     changes all four, round after round, printing "round N"
//                                      after each, until it is killed
#include "StoreSubjects.h"
#include "model/StoredText.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <cstdio>

namespace {

std::vector<std::unique_ptr<StoreSubject>> openAll(const QString &folder, const QString &items)
{
    std::vector<std::unique_ptr<StoreSubject>> subjects;
    for (const QString &name : StoreSubject::names()) {
        subjects.push_back(StoreSubject::make(name, items));
        subjects.back()->open(folder + QLatin1Char('/') + name);
    }
    return subjects;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args.at(1) == QLatin1String("show")) {
        auto subject = StoreSubject::make(args.at(2), args.at(4));
        if (!subject)
            return 2;
        subject->open(args.at(3));
        const QByteArray json =
            StoredText::toJson(QJsonDocument(QJsonArray::fromStringList(subject->memory())), QJsonDocument::Compact);
        std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
        return 0;
    }
    if (args.size() == 4 && args.at(1) == QLatin1String("load")) {
        openAll(args.at(2), args.at(3));
        return 0;
    }
    if (args.size() == 4 && args.at(1) == QLatin1String("churn")) {
        auto subjects = openAll(args.at(2), args.at(3));
        // Each run's changes are its own: a shelf item added again would change nothing.
        const int base = int(QRandomGenerator::global()->bounded(1 << 30));
        for (int round = 1;; ++round) {
            for (auto &subject : subjects)
                subject->change(base + round);
            std::printf("round %d\n", round);
            std::fflush(stdout);
        }
    }
    std::fputs("usage: storedriver show NAME PATH ITEMS | load FOLDER ITEMS | churn FOLDER ITEMS\n", stderr);
    return 2;
}
