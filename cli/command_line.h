#pragma once
// Reading a command's arguments: the options through QCommandLineParser, the
// values each command shares (model, degrees, set point, output) checked
// here with one message each. Usage faults throw CliError(kExitUsage).

#include <QCommandLineParser>
#include <QStringList>

#include <string>
#include <string_view>

#include "cli/cli_job.h"

namespace korvalix::cli {

struct CommonOptions {
    QCommandLineOption model{QStringLiteral("model"), {}, QStringLiteral("CODE")};
    QCommandLineOption degrees{QStringLiteral("degrees"), {}, QStringLiteral("D,...")};
    QCommandLineOption setPoint{QStringLiteral("setpoint"), {}, QStringLiteral("T")};
    QCommandLineOption equation{QStringLiteral("equation"), {}, QStringLiteral("FILE")};
    QCommandLineOption output{{QStringLiteral("o"), QStringLiteral("output")}, {}, QStringLiteral("FILE")};
    QCommandLineOption json{QStringLiteral("json")};
    QCommandLineOption csv{QStringLiteral("csv")};
    QCommandLineOption tcp{QStringLiteral("tcp"), {}, QStringLiteral("HOST:PORT")};
    QCommandLineOption serial{QStringLiteral("serial"), {}, QStringLiteral("DEVICE")};
    QCommandLineOption baud{QStringLiteral("baud"), {}, QStringLiteral("RATE")};
    QCommandLineOption replyTime{QStringLiteral("reply-time"), {}, QStringLiteral("SECONDS")};
    QCommandLineOption out{QStringLiteral("out"), {}, QStringLiteral("DIR")};
    QCommandLineOption jobs{QStringLiteral("jobs"), {}, QStringLiteral("N")};
    QCommandLineOption force{QStringLiteral("force")};
    QCommandLineOption journal{QStringLiteral("journal"), {}, QStringLiteral("FILE")};
    QCommandLineOption since{QStringLiteral("since"), {}, QStringLiteral("DATE")};
    QCommandLineOption firmware{QStringLiteral("firmware"), {}, QStringLiteral("TEXT")};
    QCommandLineOption bench{QStringLiteral("bench"), {}, QStringLiteral("NAME")};
    QCommandLineOption db{QStringLiteral("db"), {}, QStringLiteral("URI")};
    QCommandLineOption dbTimeout{QStringLiteral("db-timeout"), {}, QStringLiteral("SECONDS")};
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}};
    QCommandLineOption weighting{QStringLiteral("weighting"), {}, QStringLiteral("rows|even")};
    QCommandLineOption unit{QStringLiteral("unit"), {}, QStringLiteral("SERIAL")};
    QCommandLineOption operatorName{QStringLiteral("operator"), {}, QStringLiteral("NAME")};
    QCommandLineOption limits{QStringLiteral("limits"), {}, QStringLiteral("FILE")};
    QCommandLineOption acceptFail{QStringLiteral("accept-fail")};
    QCommandLineOption record{QStringLiteral("record"), {}, QStringLiteral("ID")};
};

class CommandLine {
public:
    // Parses `arguments` (after the command word) with the given options and
    // --help. Throws on an unknown option or a missing value, and on an
    // option given twice unless it is one of `repeatable` (read with values()).
    CommandLine(std::string_view command, const QStringList& arguments,
                std::initializer_list<QCommandLineOption CommonOptions::*> options,
                std::initializer_list<QCommandLineOption CommonOptions::*> repeatable = {});

    bool helpAsked() const { return parser_.isSet(opts_.help); }
    const CommonOptions& opt() const { return opts_; }
    bool isSet(const QCommandLineOption& option) const { return parser_.isSet(option); }
    std::string value(const QCommandLineOption& option) const;
    // Every value of an option given more than once, in the order given.
    std::vector<std::string> values(const QCommandLineOption& option) const;
    std::vector<std::string> positional() const;

    // Exactly `count` positional arguments named `what` ("DATAFILE").
    void expectPositional(std::size_t count, std::string_view what) const;
    void require(const QCommandLineOption& option) const;
    void refuseTogether(const QCommandLineOption& a, const QCommandLineOption& b) const;

    SensorModelCode model() const;     // --model, required
    FitDegrees degrees() const;        // --degrees or the default
    SetPointRequest setPoint() const;  // --setpoint, required
    FitWeighting weighting() const;    // --weighting rows|even, rows by default
    // --weighting refused beside --equation: it weighs the rows of a data file.
    void refuseWeightingWithEquation() const;
    [[noreturn]] void usage(const std::string& message) const;

private:
    std::string command_;
    CommonOptions opts_;
    QCommandLineParser parser_;
};

}  // namespace korvalix::cli
