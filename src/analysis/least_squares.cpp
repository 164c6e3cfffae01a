#include "analysis/least_squares.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>

#include <gsl/gsl_blas.h>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_fit.h>
#include <gsl/gsl_matrix.h>
#include <gsl/gsl_multifit.h>
#include <gsl/gsl_multifit_nlinear.h>
#include <gsl/gsl_vector.h>

namespace quorbit::analysis {

namespace {

// GSL's default error handler aborts the process; the analysis reports bad
// data per curve instead, so every entry point turns it off (idempotent)
// and looks at the status codes.
void QuietGsl() {
    gsl_set_error_handler_off();
}

struct MatrixFree {
    void operator()(gsl_matrix* m) const { gsl_matrix_free(m); }
};
struct VectorFree {
    void operator()(gsl_vector* v) const { gsl_vector_free(v); }
};
using Matrix = std::unique_ptr<gsl_matrix, MatrixFree>;
using Vector = std::unique_ptr<gsl_vector, VectorFree>;

bool HasSpread(std::span<const double> x) {
    for (double v : x)
        if (v != x[0])
            return true;
    return false;
}

bool Finite(double v) {
    return std::isfinite(v);
}

} // namespace

std::vector<CurvePoint> FinitePoints(const Curve& curve) {
    std::vector<CurvePoint> points;
    points.reserve(curve.count);
    for (std::uint16_t i = 0; i < curve.count; ++i)
        if (std::isfinite(curve.points[i].x) && std::isfinite(curve.points[i].y))
            points.push_back(curve.points[i]);
    return points;
}

std::optional<LineFit> FitLine(std::span<const double> x, std::span<const double> y) {
    QuietGsl();
    if (x.size() != y.size() || x.size() < 3 || !HasSpread(x))
        return std::nullopt;
    double c0 = 0, c1 = 0, cov00 = 0, cov01 = 0, cov11 = 0, sumsq = 0;
    if (gsl_fit_linear(x.data(), 1, y.data(), 1, x.size(), &c0, &c1, &cov00, &cov01, &cov11,
                       &sumsq) != GSL_SUCCESS)
        return std::nullopt;
    if (!Finite(c0) || !Finite(c1) || !Finite(cov00) || !Finite(cov11))
        return std::nullopt;
    LineFit fit;
    fit.intercept = {c0, std::sqrt(cov00)};
    fit.slope = {c1, std::sqrt(cov11)};
    fit.covariance = cov01;
    fit.points = static_cast<int>(x.size());
    return fit;
}

std::optional<SharedSlopeFit> FitSharedSlope(std::span<const double> x0, std::span<const double> y0,
                                             std::span<const double> x1,
                                             std::span<const double> y1) {
    QuietGsl();
    const std::size_t n0 = x0.size(), n1 = x1.size(), n = n0 + n1;
    if (y0.size() != n0 || y1.size() != n1 || n0 < 2 || n1 < 2 || n < 5 || !HasSpread(x0) ||
        !HasSpread(x1))
        return std::nullopt;
    // Columns: x, the indicator of branch 0, the indicator of branch 1.
    Matrix design(gsl_matrix_calloc(n, 3));
    Vector y(gsl_vector_alloc(n)), c(gsl_vector_alloc(3));
    Matrix cov(gsl_matrix_alloc(3, 3));
    std::unique_ptr<gsl_multifit_linear_workspace, void (*)(gsl_multifit_linear_workspace*)> work(
        gsl_multifit_linear_alloc(n, 3), gsl_multifit_linear_free);
    if (!design || !y || !c || !cov || !work)
        return std::nullopt;
    for (std::size_t i = 0; i < n; ++i) {
        const bool first = i < n0;
        gsl_matrix_set(design.get(), i, 0, first ? x0[i] : x1[i - n0]);
        gsl_matrix_set(design.get(), i, first ? 1 : 2, 1.0);
        gsl_vector_set(y.get(), i, first ? y0[i] : y1[i - n0]);
    }
    double chisq = 0;
    if (gsl_multifit_linear(design.get(), y.get(), c.get(), cov.get(), &chisq, work.get()) !=
        GSL_SUCCESS)
        return std::nullopt;
    SharedSlopeFit fit;
    const auto err = [&](std::size_t i) { return std::sqrt(gsl_matrix_get(cov.get(), i, i)); };
    fit.slope = {gsl_vector_get(c.get(), 0), err(0)};
    for (std::size_t b = 0; b < 2; ++b) {
        LineFit& branch = fit.branch[b];
        branch.slope = fit.slope;
        branch.intercept = {gsl_vector_get(c.get(), b + 1), err(b + 1)};
        branch.covariance = gsl_matrix_get(cov.get(), 0, b + 1);
        branch.points = static_cast<int>(b == 0 ? n0 : n1);
        if (!Finite(branch.intercept.value) || !Finite(branch.intercept.error))
            return std::nullopt;
    }
    if (!Finite(fit.slope.value) || !Finite(fit.slope.error))
        return std::nullopt;
    fit.points = static_cast<int>(n);
    return fit;
}

namespace {

struct FitData {
    const Model* model;
    std::span<const double> x, y;
    std::vector<double> scratch; // derivatives of one point
};

int Residuals(const gsl_vector* p, void* data, gsl_vector* f) {
    auto& d = *static_cast<FitData*>(data);
    const std::span<const double> params(p->data, p->size);
    for (std::size_t i = 0; i < d.x.size(); ++i) {
        const double r = (*d.model)(d.x[i], params, d.scratch) - d.y[i];
        if (!std::isfinite(r))
            return GSL_EDOM;
        gsl_vector_set(f, i, r);
    }
    return GSL_SUCCESS;
}

int Jacobian(const gsl_vector* p, void* data, gsl_matrix* jac) {
    auto& d = *static_cast<FitData*>(data);
    const std::span<const double> params(p->data, p->size);
    for (std::size_t i = 0; i < d.x.size(); ++i) {
        (*d.model)(d.x[i], params, d.scratch);
        for (std::size_t k = 0; k < params.size(); ++k) {
            if (!std::isfinite(d.scratch[k]))
                return GSL_EDOM;
            gsl_matrix_set(jac, i, k, d.scratch[k]);
        }
    }
    return GSL_SUCCESS;
}

} // namespace

std::optional<NonlinearFit> FitNonlinear(const Model& model, std::span<const double> x,
                                         std::span<const double> y, std::span<const double> start,
                                         std::string& failure, int maxIterations) {
    QuietGsl();
    const std::size_t n = x.size(), p = start.size();
    if (y.size() != n || p == 0 || n <= p) {
        failure = "too few points for the fit";
        return std::nullopt;
    }
    FitData data{&model, x, y, std::vector<double>(p)};
    gsl_multifit_nlinear_fdf fdf{};
    fdf.f = Residuals;
    fdf.df = Jacobian;
    fdf.fvv = nullptr;
    fdf.n = n;
    fdf.p = p;
    fdf.params = &data;
    gsl_multifit_nlinear_parameters params = gsl_multifit_nlinear_default_parameters();
    std::unique_ptr<gsl_multifit_nlinear_workspace, void (*)(gsl_multifit_nlinear_workspace*)> w(
        gsl_multifit_nlinear_alloc(gsl_multifit_nlinear_trust, &params, n, p),
        gsl_multifit_nlinear_free);
    if (!w) {
        failure = "not enough memory for the fit";
        return std::nullopt;
    }
    Vector x0(gsl_vector_alloc(p));
    Matrix covar(gsl_matrix_alloc(p, p));
    if (!x0 || !covar) {
        failure = "not enough memory for the fit";
        return std::nullopt;
    }
    for (std::size_t k = 0; k < p; ++k)
        gsl_vector_set(x0.get(), k, start[k]);
    if (gsl_multifit_nlinear_init(x0.get(), &fdf, w.get()) != GSL_SUCCESS) {
        failure = "the fit cannot start from its estimates";
        return std::nullopt;
    }
    int info = 0;
    const int status =
        gsl_multifit_nlinear_driver(static_cast<std::size_t>(std::max(maxIterations, 1)), 1e-10,
                                    1e-10, 1e-12, nullptr, nullptr, &info, w.get());
    // No further progress means no step lowers the sum of squares any more:
    // at a minimum to the precision of the arithmetic, as on exact data.
    if (status != GSL_SUCCESS && status != GSL_ENOPROG) {
        failure = "the fit did not converge";
        return std::nullopt;
    }
    gsl_matrix* jac = gsl_multifit_nlinear_jac(w.get());
    gsl_vector* f = gsl_multifit_nlinear_residual(w.get());
    double chisq = 0;
    gsl_blas_ddot(f, f, &chisq);
    if (gsl_multifit_nlinear_covar(jac, 0.0, covar.get()) != GSL_SUCCESS) {
        failure = "the fit did not converge";
        return std::nullopt;
    }
    const double scale = std::sqrt(chisq / static_cast<double>(n - p));
    NonlinearFit fit;
    fit.chiSquared = chisq;
    fit.iterations = static_cast<int>(gsl_multifit_nlinear_niter(w.get()));
    const gsl_vector* best = gsl_multifit_nlinear_position(w.get());
    for (std::size_t k = 0; k < p; ++k) {
        const Estimate e{gsl_vector_get(best, k),
                         scale * std::sqrt(gsl_matrix_get(covar.get(), k, k))};
        if (!Finite(e.value) || !Finite(e.error)) {
            failure = "the fit did not converge";
            return std::nullopt;
        }
        fit.parameters.push_back(e);
    }
    return fit;
}

} // namespace quorbit::analysis
