#include "Cli.h"

#include <QCommandLineParser>

namespace vantorix::cli {

int run(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Finds pictures by how they look."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Show the version."));
    parser.addOption(help);
    parser.addOption(version);
    if (!parser.parse(arguments)) {
        err << parser.errorText() << '\n';
        return 2;
    }
    if (parser.isSet(version)) {
        out << "vantorix-cli 1.0.0\n";
        return 0;
    }
    out << parser.helpText();
    return parser.isSet(help) ? 0 : 2;
}

} // namespace vantorix::cli
