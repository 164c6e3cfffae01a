#include "analysis/analysis_report.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <optional>

namespace quorbit::analysis {

namespace {

constexpr const char* kNewLine = "\r\n";

// The value with an SI prefix and five significant digits: "7.6172 mA".
std::string Si(double value, const char* unit) {
    static constexpr const char* kPrefixes[] = {"f", "p", "n", "u", "m", "", "k", "M", "G"};
    int e = 0;
    if (value != 0 && std::isfinite(value))
        e = static_cast<int>(std::floor(std::log10(std::fabs(value)) / 3.0));
    e = std::clamp(e, -5, 3);
    char text[48];
    std::snprintf(text, sizeof text, "%.5g %s%s", value / std::pow(1000.0, e), kPrefixes[e + 5],
                  unit);
    return text;
}

// Areas in square micrometres: an SI prefix before "m^2" would be read as
// belonging to the metre.
std::string Area(double squareMetres) {
    char text[48];
    std::snprintf(text, sizeof text, "%.5g um^2", squareMetres * 1e12);
    return text;
}

std::string WithError(const Estimate& e, const char* unit) {
    return Si(e.value, unit) + " +- " + Si(e.error, unit);
}

std::string Json(double v) {
    if (!std::isfinite(v))
        return "null";
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}

std::string Json(const std::optional<Estimate>& e) {
    return e ? Json(e->value) : "null";
}

std::string JsonError(const std::optional<Estimate>& e) {
    return e ? Json(e->error) : "null";
}

std::string Quoted(const std::string& s) {
    std::string out = "\"";
    for (const char c : s) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", u);
            out += esc;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string Cell(const std::optional<Estimate>& e, const char* unit) {
    std::string s = e ? Si(e->value, unit) : "-";
    s.resize(std::max<std::size_t>(s.size() + 1, 14), ' ');
    return s;
}

std::string Pad(std::string s, std::size_t width) {
    s.resize(std::max(s.size() + 1, width), ' ');
    return s;
}

const char* CriterionText(const IvOptions& o, std::string& scratch) {
    switch (o.criterion) {
    case SwitchCriterion::VoltageThreshold:
        scratch = "voltage threshold " + Si(o.threshold, "V");
        break;
    case SwitchCriterion::MaxDvDi:
        scratch = "dV/dI maximum";
        break;
    case SwitchCriterion::JumpFraction: {
        char text[48];
        std::snprintf(text, sizeof text, "%g of the voltage jump", o.jumpFraction);
        scratch = text;
        break;
    }
    }
    return scratch.c_str();
}

std::string CurveLabel(const CurveAnalysis& c) {
    return std::to_string(c.index) + " \"" + c.name + "\"";
}

void IvDetails(std::string& out, const CurveAnalysis& c) {
    const IvResult& r = c.iv;
    out += CurveLabel(c) + ":";
    if (!r.failure.empty()) {
        out += " " + r.failure + kNewLine;
        return;
    }
    out += kNewLine;
    const struct {
        const char* what;
        const std::optional<Estimate>& value;
    } currents[] = {{"Ic+ (rising sweep)", r.icPlus},
                    {"Ic- (falling sweep)", r.icMinus},
                    {"Ir+ (falling sweep)", r.irPlus},
                    {"Ir- (rising sweep)", r.irMinus}};
    for (const auto& q : currents)
        out += std::string("  ") + q.what + " = " +
               (q.value ? WithError(*q.value, "A") : std::string("not found")) + kNewLine;
    const struct {
        const char* what;
        const std::optional<OhmicBranch>& branch;
    } branches[] = {{"Rn+", r.positive}, {"Rn-", r.negative}};
    for (const auto& b : branches) {
        if (!b.branch)
            continue;
        out += std::string("  ") + b.what + " = " + WithError(b.branch->line.slope, "Ohm") + " (" +
               std::to_string(b.branch->line.points) +
               " points), excess current = " + WithError(b.branch->excessCurrent, "A") + kNewLine;
    }
    out += "  Rn = " + WithError(*r.rn, "Ohm") +
           ", excess current = " + WithError(*r.excessCurrent, "A") +
           ", IcRn = " + WithError(*r.icRn, "V") + kNewLine;
    if (r.rsj)
        out += "  RSJ fit (" + std::to_string(r.rsj->points) +
               " points): Ic = " + WithError(r.rsj->ic, "A") +
               ", Rn = " + WithError(r.rsj->rn, "Ohm") + kNewLine;
    else if (!r.rsjFailure.empty())
        out += "  RSJ fit: " + r.rsjFailure + kNewLine;
}

void FraunhoferDetails(std::string& out, const CurveAnalysis& c) {
    const FraunhoferResult& r = c.fraunhofer;
    out += CurveLabel(c) + ":";
    if (!r.failure.empty()) {
        out += " " + r.failure + kNewLine;
        return;
    }
    out += kNewLine;
    out += "  offset from the first minima = " + WithError(r.offsetFromMinima, "A") + kNewLine;
    if (r.fit) {
        out += "  fit: Ic0 = " + WithError(r.fit->ic0, "A") +
               ", offset = " + WithError(r.fit->offset, "A") + kNewLine;
        out += "       period = " + WithError(r.fit->period, "A") +
               ", background = " + WithError(r.fit->background, "A") + kNewLine;
    } else {
        out += "  fit: " + r.fitFailure + kNewLine;
    }
    if (r.effectiveArea)
        out += "  Aeff = " + Area(r.effectiveArea->value) + " +- " + Area(r.effectiveArea->error) +
               kNewLine;
    out += "  minima:";
    for (double m : r.minima)
        out += " " + Si(m, "A");
    out += kNewLine;
    for (const Lobe& l : r.lobes) {
        char text[96];
        std::snprintf(text, sizeof text, "  lobe %+d at %s: %.4f of Ic0 (ideal %.4f)", l.order,
                      Si(l.field, "A").c_str(), l.relativeHeight, l.ideal);
        out += text;
        out += kNewLine;
    }
    char text[64];
    std::snprintf(text, sizeof text, "  asymmetry = %.4f", r.asymmetry);
    out += text;
    out += kNewLine;
}

} // namespace

std::optional<AnalysisKind> KindOfGraph(std::string_view graphName) {
    while (!graphName.empty() && graphName.front() == ' ')
        graphName.remove_prefix(1);
    // The name's first word, compared without regard to case.
    const std::size_t end = graphName.find(' ');
    std::string word(graphName.substr(0, end));
    for (char& ch : word)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (word == "IC(H)" || word == "IMAX(H)")
        return AnalysisKind::Fraunhofer;
    if (word == "IVC" || word == "IVF" || word.starts_with("I-V"))
        return AnalysisKind::Iv;
    return std::nullopt;
}

std::vector<CurveAnalysis> AnalysePicture(const CurveSet& picture, const AnalysisOptions& options) {
    std::vector<CurveAnalysis> results;
    for (std::uint16_t i = 0; i < picture.count; ++i) {
        const Curve& curve = picture.curves[i];
        CurveAnalysis c;
        c.index = i;
        c.name = curve.name.str();
        c.kind = options.kind;
        if (options.kind == AnalysisKind::Iv)
            c.iv = AnalyseIv(curve, options.iv);
        else
            c.fraunhofer = AnalyseFraunhofer(curve, options.fraunhofer);
        results.push_back(std::move(c));
    }
    return results;
}

std::string ReportText(const std::vector<CurveAnalysis>& results, const AnalysisOptions& options) {
    std::string out;
    if (options.kind == AnalysisKind::Iv) {
        std::string scratch;
        char head[160];
        std::snprintf(head, sizeof head, "I-V analysis: %s; Rn beyond %g x Ic%s",
                      CriterionText(options.iv, scratch), options.iv.rnFromIc,
                      options.iv.rsjFit ? "; RSJ fit" : "");
        out += head;
        out += kNewLine;
        out += Pad("Curve", 7) + Pad("Ic+", 14) + Pad("Ic-", 14) + Pad("Ir+", 14) + Pad("Ir-", 14) +
               Pad("Rn", 14) + "IcRn" + kNewLine;
        for (const CurveAnalysis& c : results) {
            const IvResult& r = c.iv;
            out += Pad(std::to_string(c.index), 7) + Cell(r.icPlus, "A") + Cell(r.icMinus, "A") +
                   Cell(r.irPlus, "A") + Cell(r.irMinus, "A") + Cell(r.rn, "Ohm") +
                   (r.icRn ? Si(r.icRn->value, "V") : "-") + kNewLine;
        }
        out += kNewLine;
        for (const CurveAnalysis& c : results)
            IvDetails(out, c);
    } else {
        const FraunhoferOptions& f = options.fraunhofer;
        out += "Ic(H) analysis";
        if (f.fieldCalibration > 0)
            out += ": field calibration " + Si(f.fieldCalibration, "T/A");
        if (f.fieldFrom != 0 || f.fieldTo != 0)
            out += "; fields " + Si(f.fieldFrom, "A") + " to " + Si(f.fieldTo, "A");
        out += kNewLine;
        out += Pad("Curve", 7) + Pad("Ic0", 14) + Pad("offset", 14) + Pad("period", 14) +
               Pad("background", 14) + "Aeff" + kNewLine;
        for (const CurveAnalysis& c : results) {
            const FraunhoferResult& r = c.fraunhofer;
            const auto fitted = [&](Estimate FraunhoferFit::*member) {
                return r.fit ? std::optional<Estimate>((*r.fit).*member) : std::nullopt;
            };
            out += Pad(std::to_string(c.index), 7) + Cell(fitted(&FraunhoferFit::ic0), "A") +
                   Cell(fitted(&FraunhoferFit::offset), "A") +
                   Cell(fitted(&FraunhoferFit::period), "A") +
                   Cell(fitted(&FraunhoferFit::background), "A") +
                   (r.effectiveArea ? Area(r.effectiveArea->value) : "-") + kNewLine;
        }
        out += kNewLine;
        for (const CurveAnalysis& c : results)
            FraunhoferDetails(out, c);
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> KeyValues(const CurveAnalysis& c) {
    std::vector<std::pair<std::string, std::string>> kv;
    kv.emplace_back("curve", std::to_string(c.index));
    if (c.kind == AnalysisKind::Iv) {
        const IvResult& r = c.iv;
        kv.emplace_back("ic_plus", Json(r.icPlus));
        kv.emplace_back("ic_minus", Json(r.icMinus));
        kv.emplace_back("ir_plus", Json(r.irPlus));
        kv.emplace_back("ir_minus", Json(r.irMinus));
        kv.emplace_back("rn", Json(r.rn));
        kv.emplace_back("rn_err", JsonError(r.rn));
        kv.emplace_back("excess_current", Json(r.excessCurrent));
        kv.emplace_back("icrn", Json(r.icRn));
        return kv;
    }
    const FraunhoferResult& r = c.fraunhofer;
    const auto fitted = [&](Estimate FraunhoferFit::*member) {
        return r.fit ? std::optional<Estimate>((*r.fit).*member) : std::nullopt;
    };
    const struct {
        const char* key;
        Estimate FraunhoferFit::*member;
    } fields[] = {{"ic0", &FraunhoferFit::ic0},
                  {"offset", &FraunhoferFit::offset},
                  {"period", &FraunhoferFit::period},
                  {"background", &FraunhoferFit::background}};
    for (const auto& f : fields) {
        kv.emplace_back(f.key, Json(fitted(f.member)));
        kv.emplace_back(std::string(f.key) + "_err", JsonError(fitted(f.member)));
    }
    std::string minima = "null";
    if (r.failure.empty()) {
        minima = "[";
        for (std::size_t i = 0; i < r.minima.size(); ++i)
            minima += (i ? ", " : "") + Json(r.minima[i]);
        minima += "]";
    }
    kv.emplace_back("minima", minima);
    kv.emplace_back("aeff", Json(r.effectiveArea));
    return kv;
}

std::string JsonText(const std::vector<CurveAnalysis>& results) {
    std::string out = "[";
    for (std::size_t i = 0; i < results.size(); ++i) {
        out += i ? ",\n  {" : "\n  {";
        const auto kv = KeyValues(results[i]);
        for (std::size_t k = 0; k < kv.size(); ++k)
            out += (k ? ", " : "") + Quoted(kv[k].first) + ": " + kv[k].second;
        out += "}";
    }
    out += results.empty() ? "]\n" : "\n]\n";
    return out;
}

std::vector<std::string> CommentLines(const std::vector<CurveAnalysis>& results) {
    std::vector<std::string> lines;
    for (const CurveAnalysis& c : results) {
        if (!c.Failure().empty())
            continue; // the report says why; the picture keeps nothing of it
        std::string line = "Curve " + std::to_string(c.index) + ": ";
        if (c.kind == AnalysisKind::Iv) {
            const IvResult& r = c.iv;
            if (r.icPlus)
                line += "Ic+ " + Si(r.icPlus->value, "A") + ", ";
            if (r.icMinus)
                line += "Ic- " + Si(r.icMinus->value, "A") + ", ";
            line += "Rn " + WithError(*r.rn, "Ohm") + ", IcRn " + Si(r.icRn->value, "V");
        } else {
            const FraunhoferResult& r = c.fraunhofer;
            if (r.fit) {
                line += "Ic0 " + Si(r.fit->ic0.value, "A") + ", H0 " +
                        Si(r.fit->offset.value, "A") + ", dH " + WithError(r.fit->period, "A");
            } else {
                line += "H0 " + Si(r.offsetFromMinima.value, "A") + ", " + r.fitFailure;
            }
            if (r.effectiveArea)
                line += ", Aeff " + Area(r.effectiveArea->value);
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

int AppendToComment(PictureInfo& info, const std::vector<std::string>& lines) {
    int left = 0;
    for (const std::string& line : lines) {
        const std::string next = info.comment.str() + line + kNewLine;
        if (next.size() < info.comment.capacity())
            info.comment.Assign(next);
        else
            ++left;
    }
    return left;
}

std::vector<AnalysisCurve>
FittedCurves(const CurveSet& picture, const std::vector<CurveAnalysis>& results, bool withProfile) {
    std::vector<AnalysisCurve> curves;
    for (const CurveAnalysis& c : results) {
        if (!c.Failure().empty() || c.index >= picture.count)
            continue;
        const Curve& source = picture.curves[c.index];
        if (c.kind == AnalysisKind::Iv) {
            const IvResult& r = c.iv;
            if (r.rsj) {
                // The model over the measured currents beyond Ic.
                AnalysisCurve fit{"RSJ fit " + c.name, {}};
                for (std::uint16_t i = 0; i < source.count; ++i) {
                    const double x = source.points[i].x;
                    if (std::fabs(x) <= r.rsj->ic.value)
                        continue;
                    const double v =
                        r.rsj->rn.value * std::sqrt(x * x - r.rsj->ic.value * r.rsj->ic.value);
                    fit.points.push_back(
                        {static_cast<float>(x), static_cast<float>(x < 0 ? -v : v)});
                }
                curves.push_back(std::move(fit));
                continue;
            }
            const struct {
                const std::optional<OhmicBranch>& branch;
                const char* label;
            } sides[] = {{r.positive, "Rn+ fit "}, {r.negative, "Rn- fit "}};
            for (const auto& s : sides) {
                if (!s.branch)
                    continue;
                // The line between the outermost currents it was fitted to.
                AnalysisCurve line{s.label + c.name, {}};
                for (const double x : {s.branch->fromI, s.branch->toI}) {
                    const double v =
                        s.branch->line.intercept.value + s.branch->line.slope.value * x;
                    line.points.push_back({static_cast<float>(x), static_cast<float>(v)});
                }
                curves.push_back(std::move(line));
            }
            continue;
        }
        const FraunhoferResult& r = c.fraunhofer;
        if (r.fit) {
            // Four model points per measured one over the measured fields.
            const float lo = CurveMinX(source), hi = CurveMaxX(source);
            const std::size_t n = std::min<std::size_t>(4u * source.count + 1, 65535);
            AnalysisCurve fit{"Fit " + c.name, {}};
            for (std::size_t k = 0; k < n; ++k) {
                const double h = lo + (hi - lo) * static_cast<double>(k) / (n - 1);
                fit.points.push_back(
                    {static_cast<float>(h), static_cast<float>(FraunhoferModel(*r.fit, h))});
            }
            curves.push_back(std::move(fit));
        }
        if (!r.symmetrised.empty())
            curves.push_back({"Symmetrised " + c.name, r.symmetrised});
        if (withProfile && !r.profile.empty())
            curves.push_back({"J(x) " + c.name, r.profile});
    }
    return curves;
}

int AddCurves(CurveSet& picture, const std::vector<AnalysisCurve>& curves) {
    const std::uint16_t before = picture.count;
    if (curves.empty())
        return 0;
    if (static_cast<std::size_t>(before) + curves.size() > 65535)
        return -1;
    if (ResizeCurveSet(picture, static_cast<std::uint16_t>(before + curves.size())) < 0)
        return -1;
    for (std::size_t k = 0; k < curves.size(); ++k) {
        Curve& curve = picture.curves[before + k];
        const auto& points = curves[k].points;
        if (ResizeCurve(curve, static_cast<std::uint16_t>(
                                   std::min<std::size_t>(points.size(), 65535))) < 0) {
            ResizeCurveSet(picture, before);
            return -1;
        }
        for (std::uint16_t i = 0; i < curve.count; ++i)
            curve.points[i] = points[i];
        curve.name.Assign(curves[k].name);
    }
    return static_cast<int>(curves.size());
}

} // namespace quorbit::analysis
