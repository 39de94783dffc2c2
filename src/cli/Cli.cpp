/*
 * Parses the vantorix-cli command line into a Request and hands it to the search, bw or duplicates
 * command. run() registers the Options with a QCommandLineParser and answers --help and --version
 * before any command is read. readRequest then checks the positional paths and the form of each
 * value, throwing UsageError at the first mistake. --jobs goes to the worker pool, and a
 * CacheScope holds the feature cache while the command runs. run() catches every UsageError and
 * prints it on err with exit status 2.
 */
#include "Cli.h"

#include "Commands.h"
#include "cache/FeatureCache.h"
#include "common/Text.h"
#include "scans/Measures.h"
#include "scans/WorkerPool.h"

#include <QCommandLineParser>

#include <algorithm>
#include <optional>

namespace vantorix::cli {

namespace {

const QString kVersion = QStringLiteral("1.0.0");

const QString kUsage = QStringLiteral(
    "Usage: vantorix-cli search PICTURE FOLDER [--measure dhash|histogram|colour|name] [--threshold N]\n"
    "                          [--no-recursion] [common options]\n"
    "       vantorix-cli bw FOLDER [common options]\n"
    "       vantorix-cli duplicates FOLDER [common options]\n"
    "\n"
    "Runs the scans of the Vantorix window without a window and prints the rows its table lists.\n"
    "  search      pictures under FOLDER that look like PICTURE by the chosen measure (default dhash,\n"
    "              threshold 85); --no-recursion scans FOLDER alone with the coarse 7 x 6 code (dhash only)\n"
    "  bw          black-and-white pictures under FOLDER\n"
    "  duplicates  groups of near-identical pictures under FOLDER\n"
    "\n"
    "Output: one line per row, in table order: score, folder, name, extension, size in KB, width*height,\n"
    "time and remark, exactly as the table shows them, separated by tabs. A tab, newline, carriage return\n"
    "or backslash inside a text is written as \\t, \\n, \\r, \\\\.\n"
    "With --json: one compact JSON object on one line, UTF-8:\n"
    "  "
    "{\"rows\":[{\"score\",\"folder\",\"name\",\"extension\",\"size_kb\",\"dimensions\",\"time\",\"remark\"}."
    "..],\n"
    "   \"errors\":[paths],\"elapsed_s\":seconds}\n"
    "Standard error: \"unreadable: PATH\" for each picture that could not be read (search also lists them\n"
    "under \"errors\"). A progress count is shown there only when it is a terminal.\n"
    "What the scans measure is kept per file in the feature cache ($XDG_CACHE_HOME/vantorix, by default\n"
    "~/.cache/vantorix), so a repeat scan reads instead of decoding; --no-cache neither reads nor writes "
    "it.\n"
    "Exit status: 0 the scan ran, whatever it found; 1 the picture cannot be opened or the folder cannot\n"
    "be listed; 2 usage error.\n"
    "\n");

// The options run() registers. An option given a value name (the third argument) takes a value,
// and the help text shows that name.
struct Options {
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help.")};
    QCommandLineOption version{QStringLiteral("version"), QStringLiteral("Show the version.")};
    QCommandLineOption measure{QStringLiteral("measure"),
                               QStringLiteral("search: dhash, histogram, colour or name (default dhash)."),
                               QStringLiteral("measure")};
    QCommandLineOption threshold{
        QStringLiteral("threshold"),
        QStringLiteral("search: lowest score listed, a whole number from 0 to 100 (default 85)."),
        QStringLiteral("N")};
    QCommandLineOption noRecursion{QStringLiteral("no-recursion"),
                                   QStringLiteral("search with dhash: the folder alone, no subfolders.")};
    QCommandLineOption minSize{QStringLiteral("min-size"), QStringLiteral("Rows of at least KB kilobytes."),
                               QStringLiteral("KB")};
    QCommandLineOption minWidth{QStringLiteral("min-width"), QStringLiteral("Rows at least PX pixels wide."),
                                QStringLiteral("PX")};
    QCommandLineOption minHeight{QStringLiteral("min-height"),
                                 QStringLiteral("Rows at least PX pixels high."), QStringLiteral("PX")};
    QCommandLineOption from{QStringLiteral("from"), QStringLiteral("Rows dated on or after this day."),
                            QStringLiteral("YYYY-MM-DD")};
    QCommandLineOption to{QStringLiteral("to"), QStringLiteral("Rows dated on or before this day."),
                          QStringLiteral("YYYY-MM-DD")};
    QCommandLineOption json{QStringLiteral("json"),
                            QStringLiteral("Print one JSON object instead of lines.")};
    QCommandLineOption noCache{QStringLiteral("no-cache"),
                               QStringLiteral("Neither read nor write the feature cache.")};
    QCommandLineOption jobs{QStringLiteral("jobs"),
                            QStringLiteral("Threads that decode pictures (default: one per core; 0: none)."),
                            QStringLiteral("N")};
};

// Makes the per-user feature cache the scans' cache for one scope.
class CacheScope {
  public:
    // With use false the active cache is left as it is. The destructor clears the active cache in
    // both cases, so it does not outlive the command.
    explicit CacheScope(bool use) {
        if (use)
            setActiveCache(FeatureCache::open(FeatureCache::defaultFolder()));
    }
    ~CacheScope() { setActiveCache(nullptr); }
    CacheScope(const CacheScope&) = delete;
    CacheScope& operator=(const CacheScope&) = delete;
};

// A mistake in the command line: reported with a pointer to --help, exit status 2.
struct UsageError {
    QString message;
};

// "dhash, histogram, colour or name": the command-line names of the measure table.
QString measureNames() {
    QString names;
    // Puts ", " between names and " or " before the last one: four names a, b, c, d give "a, b, c
    // or d".
    for (std::size_t i = 0; i < kMeasures.size(); ++i) {
        if (i > 0)
            names += i + 1 == kMeasures.size() ? QStringLiteral(" or ") : QStringLiteral(", ");
        names += QLatin1String(kMeasures[i].cliName);
    }
    return names;
}

// Returns nullopt when the option is absent, otherwise the reader's result converted to T. A
// result that tests false becomes a UsageError naming the option by its last name: for a rejected
// '--jobs x' it reads "--jobs wants a whole number, not 'x'".
template <class T, class Reader>
std::optional<T> readOption(const QCommandLineParser& parser, const QCommandLineOption& option, Reader read,
                            const QString& expected) {
    if (!parser.isSet(option))
        return std::nullopt;
    const QString text = parser.value(option);
    const auto value = read(text);
    if (!value)
        throw UsageError{
            QStringLiteral("--%1 wants %2, not '%3'").arg(option.names().constLast(), expected, text)};
    return T(*value);
}

// The checks run in a fixed order: the command and its number of paths, search-only options on bw
// and duplicates, --measure, --threshold, --no-recursion against the chosen measure, then the
// limits. The first failure throws. Only form and range are checked here, not whether the paths
// exist.
Request readRequest(const QCommandLineParser& parser, const Options& o, const QString& command,
                    const QStringList& arguments) {
    Request request;
    const bool search = command == QLatin1String("search");
    if (search) {
        if (arguments.size() != 2)
            throw UsageError{QStringLiteral("search wants PICTURE and FOLDER")};
        request.scan.picture = arguments[0];
        request.scan.folder = arguments[1];
    } else if (command == QLatin1String("bw") || command == QLatin1String("duplicates")) {
        if (arguments.size() != 1)
            throw UsageError{QStringLiteral("%1 wants one FOLDER").arg(command)};
        request.scan.folder = arguments[0];
        // bw and duplicates take only the folder from the request, so these options are reported
        // instead of being silently dropped.
        for (const QCommandLineOption* searchOnly : {&o.measure, &o.threshold, &o.noRecursion}) {
            if (parser.isSet(*searchOnly))
                throw UsageError{
                    QStringLiteral("--%1 is an option of search only").arg(searchOnly->names().constLast())};
        }
    } else {
        throw UsageError{QStringLiteral("unknown command '%1' (search, bw or duplicates)").arg(command)};
    }

    if (parser.isSet(o.measure)) {
        const QString name = parser.value(o.measure);
        const auto row = std::find_if(kMeasures.begin(), kMeasures.end(),
                                      [&name](const Measure& m) { return name == QLatin1String(m.cliName); });
        // The error message lists the valid names, built from the same table.
        if (row == kMeasures.end())
            throw UsageError{QStringLiteral("--measure wants %1, not '%2'").arg(measureNames(), name)};
        // The measure is stored as its index in kMeasures. Without --measure the request keeps its
        // own default.
        request.scan.measure = int(row - kMeasures.begin());
    }
    if (const auto t =
            readOption<long long>(parser, o.threshold, readWholeNumber, QStringLiteral("a whole number"))) {
        // The range is checked only after the form, and the message quotes the text as typed.
        if (*t < 0 || *t > 100)
            throw UsageError{QStringLiteral("--threshold wants a whole number from 0 to 100, not '%1'")
                                 .arg(parser.value(o.threshold))};
        request.scan.threshold = *t;
    }
    // Comes after --measure is read, because whether the chosen measure allows this depends on its
    // table row having a singleFolder entry.
    request.scan.singleFolder = parser.isSet(o.noRecursion);
    if (request.scan.singleFolder && !kMeasures[std::size_t(request.scan.measure)].singleFolder)
        throw UsageError{QStringLiteral("--no-recursion works with the dhash measure only")};

    const QString number = QStringLiteral("a number");
    const QString whole = QStringLiteral("a whole number");
    const QString date = QStringLiteral("a date YYYY-MM-DD");
    // A limit that is not given stays empty. Limits that are given are checked for form only, not
    // for range.
    request.limits.minSizeKb = readOption<double>(parser, o.minSize, readDouble, number);
    request.limits.minWidth = readOption<long long>(parser, o.minWidth, readWholeNumber, whole);
    request.limits.minHeight = readOption<long long>(parser, o.minHeight, readWholeNumber, whole);
    request.limits.firstDate = readOption<QDate>(parser, o.from, readDate, date);
    request.limits.lastDate = readOption<QDate>(parser, o.to, readDate, date);
    request.json = parser.isSet(o.json);
    return request;
}

// If the parser's text has no "Options:" heading, the whole generated text follows the usage
// instead of only the part from the heading on.
QString helpText(const QCommandLineParser& parser) {
    // The parser lists the options; the usage above replaces its own first lines.
    const QString generated = parser.helpText();
    const qsizetype options = generated.indexOf(QStringLiteral("Options:"));
    return kUsage + (options >= 0 ? generated.mid(options) : generated);
}

} // namespace

// After a successful parse, help and version come before everything else, so 'vantorix-cli --help
// bogus' prints the help with status 0. The command is checked before --jobs, so the worker pool
// is only touched once the request is valid.
int run(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    QCommandLineParser parser;
    const Options o;
    parser.addOptions({o.help, o.version, o.measure, o.threshold, o.noRecursion, o.minSize, o.minWidth,
                       o.minHeight, o.from, o.to, o.json, o.noCache, o.jobs});
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("search, bw or duplicates."));
    parser.addPositionalArgument(QStringLiteral("paths"),
                                 QStringLiteral("PICTURE FOLDER for search, FOLDER for bw and duplicates."));

    try {
        // An unknown option or a missing option value makes the parse fail, and this becomes a
        // usage error in the parser's own wording.
        if (!parser.parse(arguments))
            throw UsageError{parser.errorText()};
        if (parser.isSet(o.help)) {
            out << helpText(parser);
            return kExitDone;
        }
        if (parser.isSet(o.version)) {
            out << kProgramName << ' ' << kVersion << '\n';
            return kExitDone;
        }
        QStringList positional = parser.positionalArguments();
        if (positional.isEmpty())
            throw UsageError{QStringLiteral("no command given")};
        // The first positional argument is the command; the rest go to readRequest as its paths.
        const QString command = positional.takeFirst();
        const Request request = readRequest(parser, o, command, positional);

        if (const auto jobs =
                readOption<long long>(parser, o.jobs, readWholeNumber, QStringLiteral("a whole number"))) {
            // The value is passed to the pool as an int.
            if (*jobs < 0 || *jobs > 1024)
                throw UsageError{QStringLiteral("--jobs wants a whole number from 0 to 1024")};
            // Takes effect only before the pool's first task, which is before the first scan.
            WorkerPool::instance().setThreadCount(int(*jobs));
        }

        // The cache lives for this one command: what it queued is written before run() returns
        // (or, if a worker still holds it, before the worker pool stops).
        const CacheScope cache(!parser.isSet(o.noCache));
        // The progress stream is set only when standard error is a terminal, so redirected error
        // output gets no carriage-return progress lines.
        Streams streams{out, err, writesToTerminal(err) ? &err : nullptr};
        if (command == QLatin1String("search"))
            return searchCommand(request, streams);
        if (command == QLatin1String("bw"))
            return bwCommand(request, streams);
        // readRequest has already rejected every other command, so the remaining case is
        // duplicates.
        return duplicatesCommand(request, streams);
    } catch (const UsageError& e) {
        err << kProgramName << ": " << e.message << '\n' << "Try '" << kProgramName << " --help' for more.\n";
        err.flush();
        return kExitUsage;
    }
}

} // namespace vantorix::cli
