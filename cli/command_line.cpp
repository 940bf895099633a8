/*
 * Parses one subcommand's arguments with QCommandLineParser and turns each option into a checked
 * value. The constructor registers only the options the command names, parses, and refuses a
 * second value of any option not listed as repeatable. The accessors read the parsed state
 * afterwards and check ranges and forms. Every refusal goes through usage, which throws CliError
 * with kExitUsage and points to the command's help, so no accessor returns a value it could not
 * check.
 */
#include "cli/command_line.h"

#include <algorithm>

#include "cli/cli_error.h"

#include <charconv>

namespace korvalix::cli {

namespace {

// Uses the option's last name, with one dash for a single letter: "o" gives "-o", "model" gives
// "--model".
std::string OptionName(const QCommandLineOption& option)
{
    const QString name = option.names().constLast();
    return (name.size() == 1 ? "-" : "--") + name.toStdString();
}

// A whole number in [low, high] written as plain digits, nothing else.
bool ParseWhole(std::string_view text, int low, int high, int& out)
{
    // Signs are refused here because from_chars accepts a leading minus for int: "+5" and "-1"
    // both fail.
    if (text.empty() || text.front() == '+' || text.front() == '-')
        return false;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), out);
    return result.ec == std::errc() && result.ptr == text.data() + text.size() && out >= low && out <= high;
}

}  // namespace

CommandLine::CommandLine(std::string_view command, const QStringList& arguments,
                         std::initializer_list<QCommandLineOption CommonOptions::*> options,
                         std::initializer_list<QCommandLineOption CommonOptions::*> repeatable)
    : command_(command)
{
    // Single-dash words count as long options, so -model works as --model does.
    parser_.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser_.addOption(opts_.help);
    for (QCommandLineOption CommonOptions::*option : options)
        parser_.addOption(opts_.*option);
    // parse treats the first element as the program name, so a placeholder goes in front of the
    // real arguments.
    QStringList all = arguments;
    all.prepend(QStringLiteral("korvalix-cli"));
    if (!parser_.parse(all))
        usage(parser_.errorText().toStdString());
    // An option with a value given twice leaves the reader to guess which one
    // counts (--model 200 --model 600): refused, not the last one taken.
    for (QCommandLineOption CommonOptions::*option : options) {
        const QCommandLineOption& o = opts_.*option;
        if (std::find(repeatable.begin(), repeatable.end(), option) != repeatable.end())
            continue;
        // Only options that take a value are checked, since a repeated flag changes nothing.
        if (!o.valueName().isEmpty() && parser_.values(o).size() > 1)
            usage(OptionName(o) + " is given more than once.");
        // -o "" names no file; standard output is had by leaving -o out.
        if (option == &CommonOptions::output && parser_.isSet(o) && parser_.value(o).isEmpty())
            usage("-o is given an empty file name.");
    }
}

std::string CommandLine::value(const QCommandLineOption& option) const
{
    return parser_.value(option).toStdString();
}

std::vector<std::string> CommandLine::values(const QCommandLineOption& option) const
{
    std::vector<std::string> out;
    for (const QString& v : parser_.values(option))
        out.push_back(v.toStdString());
    return out;
}

std::vector<std::string> CommandLine::positional() const
{
    std::vector<std::string> out;
    for (const QString& argument : parser_.positionalArguments())
        out.push_back(argument.toStdString());
    return out;
}

// Always throws, so code after a call to it, such as the end of weighting(), is never reached.
void CommandLine::usage(const std::string& message) const
{
    throw CliError(kExitUsage, message + " (see korvalix-cli " + command_ + " --help)");
}

void CommandLine::expectPositional(std::size_t count, std::string_view what) const
{
    const auto given = positional();
    if (given.size() < count)
        usage(std::string(what) + " is missing.");
    if (given.size() > count)
        usage("unexpected argument \"" + given[count] + "\".");
}

void CommandLine::require(const QCommandLineOption& option) const
{
    if (!isSet(option))
        usage(OptionName(option) + " is required.");
}

void CommandLine::refuseTogether(const QCommandLineOption& a, const QCommandLineOption& b) const
{
    if (isSet(a) && isSet(b))
        usage(OptionName(a) + " and " + OptionName(b) + " cannot be given together.");
}

SensorModelCode CommandLine::model() const
{
    require(opts_.model);
    int code = 0;
    const std::string text = value(opts_.model);
    // A number in range is not enough: 150 parses but is not a known model and is refused.
    if (!ParseWhole(text, 1, 999, code) || !IsKnownModel(static_cast<SensorModelCode>(code)))
        usage("--model \"" + text +
              "\" is not a sensor model code (100, 200, 300, 400, 500, 520, 540, 600, 700, "
              "800 or 900).");
    return static_cast<SensorModelCode>(code);
}

FitDegrees CommandLine::degrees() const
{
    FitDegrees degrees = kDefaultFitDegrees;
    if (!isSet(opts_.degrees))
        return degrees;
    const std::string text = value(opts_.degrees);
    std::vector<int> given;
    std::size_t start = 0;
    // The condition is <= so a trailing comma leaves an empty last piece that gets refused. For
    // "4,3" the pieces are "4" (start 0) and "3" (start 2), then start 4 ends the loop. A piece
    // beyond the array's size is refused before it is stored.
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        int degree = 0;
        if (!ParseWhole(std::string_view(text).substr(start, comma - start), 0, kMaxFitDegree, degree) ||
            given.size() == degrees.size())
            usage("--degrees \"" + text + "\" is not a list of up to 6 degrees 0..4 such as 4,4,3.");
        given.push_back(degree);
        start = comma + 1;
    }
    // One number applies to all channels; a shorter list sets the first channels and leaves the
    // rest at kDefaultFitDegrees: "4,3" sets channels 0 and 1.
    if (given.size() == 1)
        degrees.fill(given[0]);
    else
        std::copy(given.begin(), given.end(), degrees.begin());
    return degrees;
}

FitWeighting CommandLine::weighting() const
{
    if (!isSet(opts_.weighting))
        return FitWeighting::Rows;
    const std::string text = value(opts_.weighting);
    if (text == "rows")
        return FitWeighting::Rows;
    if (text == "even")
        return FitWeighting::Even;
    usage("--weighting \"" + text + "\" is neither rows nor even.");
}

void CommandLine::refuseWeightingWithEquation() const
{
    if (isSet(opts_.weighting) && isSet(opts_.equation))
        usage("--weighting applies to a data file, not to --equation.");
}

SetPointRequest CommandLine::setPoint() const
{
    require(opts_.setPoint);
    const std::string text = value(opts_.setPoint);
    SetPointRequest request;
    // "auto" returns with the temperature left at its default; the temperature is resolved later
    // from the data rows.
    if (text == "auto") {
        request.automatic = true;
        return request;
    }
    int temperature = 0;
    if (!ParseWhole(text, 0, kMaxSetPointTemperature, temperature))
        usage("--setpoint \"" + text + "\" is neither a temperature 0..99 nor auto.");
    request.temperature = static_cast<unsigned>(temperature);
    return request;
}

}  // namespace korvalix::cli
