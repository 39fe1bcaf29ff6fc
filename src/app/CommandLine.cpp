// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

// Outcomes are tested in a fixed order: help, version, error, start. With -h and -v together only
// the help is printed.
std::optional<int> CommandLine::handle(int argc, char **argv)
{
    if (argc <= 1)
        return std::nullopt;
    // The parser needs an application object for its texts; this one opens no display.
    int count = argc;
    // Qt keeps a reference to `count`, so it must outlive `app`. Both end with this call, so the
    // caller can build its own application object afterwards; only one may exist at a time.
    QCoreApplication app(count, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pellori"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PELLORI_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A panel at the top of the screen with tasks, files, music and the clipboard history.\n"
        "A second start shows the settings window of the one that runs."));
    // Not addHelpOption(): its --help-all lists Qt's own options, which this parser does not take.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays help on commandline options."));
    parser.addOption(help);
    const QCommandLineOption version = parser.addVersionOption();

    // parse() hands failure back, where process() would print and exit by itself.
    const bool parsed = parser.parse(QCoreApplication::arguments());
    if (parsed && parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (parsed && parser.isSet(version)) {
        std::printf("pellori %s\n", PELLORI_VERSION);
        return 0;
    }
    QString error = parser.errorText();
    // Stray words are no error to the parser: `pellori foo` parses, then gets its message here and
    // exit code 1.
    if (parsed && !parser.positionalArguments().isEmpty())
        error = QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().constFirst());
    if (error.isEmpty())
        return std::nullopt;
    std::fprintf(stderr, "pellori: %s\nTry 'pellori --help'.\n", qPrintable(error));
    return 1;
}
