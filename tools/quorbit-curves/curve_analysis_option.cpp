#include "curve_analysis_option.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "analysis/analysis_settings.h"

namespace quorbit::tools {

namespace {

bool Number(std::string_view s, double& value) {
    const std::string text(s);
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size() && value == value;
}

int Bad(const std::string& text) {
    std::fprintf(stderr, "quorbit-curves: %s\n", text.c_str());
    return -1;
}

} // namespace

int ParseAnalysisOption(int argc, char** argv, int& i, AnalysisArguments& args) {
    const std::string_view a = argv[i];
    const bool takesValue = a == "--analyse" || a == "--criterion" || a == "--rn-from" ||
                            a == "--field-calibration" || a == "--fields";
    if (a == "--json") {
        args.json = true;
        return 1;
    }
    if (a == "--fit-curves") {
        args.fitCurves = true;
        return 1;
    }
    if (a == "--profile") {
        args.profile = true;
        return 1;
    }
    if (a == "--rsj") {
        args.rsj = true;
        return 1;
    }
    if (!takesValue)
        return 0;
    if (i + 1 >= argc)
        return Bad(std::string(a) + " needs a value");
    const std::string_view v = argv[++i];
    double x = 0;
    if (a == "--analyse") {
        if (v != "iv" && v != "fraunhofer")
            return Bad("--analyse takes iv or fraunhofer");
        args.requested = true;
        args.kind = v == "iv" ? analysis::AnalysisKind::Iv : analysis::AnalysisKind::Fraunhofer;
    } else if (a == "--criterion") {
        if (v == "dvdi") {
            args.criterion = analysis::SwitchCriterion::MaxDvDi;
        } else if (v == "jump" || v.substr(0, 5) == "jump:") {
            args.criterion = analysis::SwitchCriterion::JumpFraction;
            if (v.size() > 4 && (!Number(v.substr(5), x) || x <= 0 || x >= 1))
                return Bad("--criterion jump:F takes a fraction between 0 and 1");
            if (v.size() > 4)
                args.jumpFraction = x;
        } else if (Number(v, x) && x > 0) {
            args.criterion = analysis::SwitchCriterion::VoltageThreshold;
            args.threshold = x;
        } else {
            return Bad("--criterion takes a voltage above 0, dvdi or jump[:F]");
        }
    } else if (a == "--rn-from") {
        if (!Number(v, x) || x < 0)
            return Bad("--rn-from takes a multiple of Ic of 0 or more");
        args.rnFromIc = x;
    } else if (a == "--field-calibration") {
        if (!Number(v, x) || x <= 0)
            return Bad("--field-calibration takes tesla per ampere above 0");
        args.fieldCalibration = x;
    } else if (a == "--fields") {
        const std::size_t comma = v.find(',');
        double from = 0, to = 0;
        if (comma == std::string_view::npos || !Number(v.substr(0, comma), from) ||
            !Number(v.substr(comma + 1), to) || from >= to)
            return Bad("--fields takes FROM,TO with FROM below TO");
        args.fields = std::make_pair(from, to);
    }
    return 1;
}

bool RunAnalysis(app::Program& program, const AnalysisArguments& args) {
    analysis::AnalysisSettings settings = program.analysisSettings;
    settings.kind = args.kind == analysis::AnalysisKind::Iv ? 0 : 1;
    analysis::AnalysisOptions options =
        analysis::MakeAnalysisOptions(settings, program.icHSettings.Criterion);
    if (args.criterion)
        options.iv.criterion = *args.criterion;
    if (args.threshold)
        options.iv.threshold = *args.threshold;
    if (args.jumpFraction)
        options.iv.jumpFraction = *args.jumpFraction;
    if (args.rnFromIc)
        options.iv.rnFromIc = *args.rnFromIc;
    if (args.rsj)
        options.iv.rsjFit = true;
    if (args.fieldCalibration)
        options.fraunhofer.fieldCalibration = *args.fieldCalibration;
    if (args.fields) {
        options.fraunhofer.fieldFrom = args.fields->first;
        options.fraunhofer.fieldTo = args.fields->second;
    }
    CurveSet& picture = program.pictures.CurrentPicture;
    const auto results = analysis::AnalysePicture(picture, options);
    std::string text =
        args.json ? analysis::JsonText(results) : analysis::ReportText(results, options);
    std::erase(text, '\r');
    std::fwrite(text.data(), 1, text.size(), stdout);
    // The report is the result: one that did not reach its file or pipe (a
    // full disk) fails the run.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "quorbit-curves: the standard output cannot be written: %s\n",
                     std::strerror(errno));
        return false;
    }
    if (!args.fitCurves)
        return true;
    if (analysis::AddCurves(picture,
                            analysis::FittedCurves(picture, results,
                                                   args.profile || settings.addProfile != 0)) < 0) {
        std::fprintf(stderr, "quorbit-curves: not enough memory for the fitted curves\n");
        return false;
    }
    if (const int left = analysis::AppendToComment(picture.info, analysis::CommentLines(results)))
        std::fprintf(stderr, "quorbit-curves: %d result line(s) did not fit into the comment\n",
                     left);
    return true;
}

} // namespace quorbit::tools
