#include "qorcore/math/SmallSingularValueDecomposition.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Inside the named namespace: the unity build puts other files' helpers beside these.
namespace SmallSingularValueDecomposition {
namespace {

constexpr int kSweepLimit = 60;

// The columns of the matrix (turned into W U by the rotations) and of V, each padded to an even length with zeros
// so that the rotations work on element pairs: a rotation keeps a zero pair at +0. Two more zero columns are the
// partner lane of a step that has a single pair to rotate; their pair never rotates.
struct Columns
{
    static constexpr int kIdle = kMaxSize;
    alignas(16) double u[kMaxSize + 2][kMaxSize];
    alignas(16) double r[kMaxSize + 2][kMaxSize];
};

double Tolerance(int m)
{
    return std::numeric_limits<double>::epsilon() * m;
}

// Sweeps pair after pair until a sweep rotates nothing. False when that takes more than the sweep limit or an
// element is not finite.
bool RotateOneByOne(Columns& c, int m, int n)
{
    const double tolerance = Tolerance(m);
    for (int sweep = 0; sweep < kSweepLimit; ++sweep) {
        bool settled = true;
        for (int p = 0; p < n - 1; ++p) {
            for (int q = p + 1; q < n; ++q) {
                double alpha = 0.0, beta = 0.0, gamma = 0.0;
                for (int i = 0; i < m; ++i) {
                    alpha += c.u[p][i] * c.u[p][i];
                    beta += c.u[q][i] * c.u[q][i];
                    gamma += c.u[p][i] * c.u[q][i];
                }
                // Non-finite elements, or squares beyond the range of a double: the general routine refuses or
                // scales them.
                if (!std::isfinite(alpha + beta + gamma))
                    return false;
                if (gamma == 0.0 || std::fabs(gamma) <= tolerance * std::sqrt(alpha * beta))
                    continue;
                settled = false;
                const double zeta = (beta - alpha) / (2.0 * gamma);
                const double t = std::copysign(1.0, zeta) / (std::fabs(zeta) + std::sqrt(1.0 + zeta * zeta));
                const double cosine = 1.0 / std::sqrt(1.0 + t * t);
                const double sine = cosine * t;
                for (int i = 0; i < m; ++i) {
                    const double up = c.u[p][i], uq = c.u[q][i];
                    c.u[p][i] = cosine * up - sine * uq;
                    c.u[q][i] = sine * up + cosine * uq;
                }
                for (int i = 0; i < n; ++i) {
                    const double rp = c.r[p][i], rq = c.r[q][i];
                    c.r[p][i] = cosine * rp - sine * rq;
                    c.r[q][i] = sine * rp + cosine * rq;
                }
            }
        }
        if (settled)
            return true;
    }
    return false;
}

#if defined(__SSE2__)

// Two rotations that may run at the same time: lane k rotates columns p[k] and q[k] for sweep sweep[k]. After the
// step, every rotation of sweep `completes` (when not -1) is done.
struct Step
{
    std::int8_t p[2];
    std::int8_t q[2];
    std::int8_t sweep[2];
    std::int8_t completes;
};

// The rotations of every sweep up to the limit in the one-by-one order, packed into steps: each step takes the
// first two rotations whose columns' earlier rotations are all done. A rotation of the next sweep may so run
// before the current sweep ends; should the current one rotate nothing, it meets the numbers the current sweep
// met, rotates nothing either and changes nothing.
std::vector<Step> BuildSchedule(int n)
{
    struct Pair
    {
        int p, q, sweep;
        int after[2]; // the earlier rotations of p and q, -1 for none
    };
    std::vector<Pair> pairs;
    int last[kMaxSize];
    std::fill(last, last + kMaxSize, -1);
    for (int sweep = 0; sweep < kSweepLimit; ++sweep)
        for (int p = 0; p < n - 1; ++p)
            for (int q = p + 1; q < n; ++q) {
                const int index = int(pairs.size());
                pairs.push_back({ p, q, sweep, { last[p], last[q] } });
                last[p] = last[q] = index;
            }

    const int perSweep = n * (n - 1) / 2;
    std::vector<bool> done(pairs.size(), false);
    std::vector<int> left(kSweepLimit, perSweep);
    std::vector<Step> steps;
    size_t first = 0;
    while (first < pairs.size()) {
        int chosen[2] = { -1, -1 };
        int count = 0;
        for (size_t k = first; k < pairs.size() && count < 2; ++k) {
            const Pair& pair = pairs[k];
            const bool ready = !done[k] && (pair.after[0] < 0 || done[size_t(pair.after[0])])
                               && (pair.after[1] < 0 || done[size_t(pair.after[1])]);
            if (ready)
                chosen[count++] = int(k);
        }
        Step step{};
        step.completes = -1;
        for (int lane = 0; lane < 2; ++lane) {
            const int k = chosen[lane] >= 0 ? chosen[lane] : chosen[0];
            const Pair& pair = pairs[size_t(k)];
            const bool idle = chosen[lane] < 0;
            step.p[lane] = std::int8_t(idle ? Columns::kIdle : pair.p);
            step.q[lane] = std::int8_t(idle ? Columns::kIdle + 1 : pair.q);
            step.sweep[lane] = std::int8_t(pair.sweep);
            if (idle)
                continue;
            done[size_t(k)] = true;
            if (--left[size_t(pair.sweep)] == 0)
                step.completes = std::int8_t(pair.sweep);
        }
        steps.push_back(step);
        while (first < pairs.size() && done[first])
            ++first;
    }
    return steps;
}

const std::vector<Step>& StepsFor(int n)
{
    static const std::array<std::vector<Step>, kMaxSize + 1> schedules = [] {
        std::array<std::vector<Step>, kMaxSize + 1> all;
        for (int columns = 2; columns <= kMaxSize; ++columns)
            all[size_t(columns)] = BuildSchedule(columns);
        return all;
    }();
    return schedules[size_t(n)];
}

void RotateElementPairs(double* x, double* y, int count, __m128d cosine, __m128d sine)
{
    for (int i = 0; i < count; i += 2) {
        const __m128d a = _mm_load_pd(x + i);
        const __m128d b = _mm_load_pd(y + i);
        _mm_store_pd(x + i, _mm_sub_pd(_mm_mul_pd(cosine, a), _mm_mul_pd(sine, b)));
        _mm_store_pd(y + i, _mm_add_pd(_mm_mul_pd(sine, a), _mm_mul_pd(cosine, b)));
    }
}

// The interleaved schedule: the sums, the test and the rotation of the two pairs of a step in the two lanes, each
// lane with the operations of RotateOneByOne in its order. The sums start from the first products rather than from
// 0: the squares are never -0, and a product sum differs then at most in the sign of a zero, which the test reads
// as zero either way. FixedM and FixedN, when not 0, are m and n known to the compiler, which then lays the loops
// out flat.
template <int FixedM, int FixedN>
bool RotateInterleavedSized(Columns& c, int m, int n)
{
    if constexpr (FixedM > 0)
        m = FixedM;
    if constexpr (FixedN > 0)
        n = FixedN;
    if (n < 2)
        return true;
    const __m128d tolerance = _mm_set1_pd(Tolerance(m));
    const __m128d zero = _mm_setzero_pd();
    const __m128d one = _mm_set1_pd(1.0);
    const __m128d two = _mm_set1_pd(2.0);
    const __m128d signBit = _mm_set1_pd(-0.0);
    const int paddedM = (m + 1) & ~1;
    const int paddedN = (n + 1) & ~1;
    int rotations[kSweepLimit] = {};
    for (const Step& step : StepsFor(n)) {
        const double* p0 = c.u[step.p[0]];
        const double* p1 = c.u[step.p[1]];
        const double* q0 = c.u[step.q[0]];
        const double* q1 = c.u[step.q[1]];
        __m128d up = _mm_setr_pd(p0[0], p1[0]);
        __m128d uq = _mm_setr_pd(q0[0], q1[0]);
        __m128d alpha = _mm_mul_pd(up, up);
        __m128d beta = _mm_mul_pd(uq, uq);
        __m128d gamma = _mm_mul_pd(up, uq);
        for (int i = 1; i < m; ++i) {
            up = _mm_setr_pd(p0[i], p1[i]);
            uq = _mm_setr_pd(q0[i], q1[i]);
            alpha = _mm_add_pd(alpha, _mm_mul_pd(up, up));
            beta = _mm_add_pd(beta, _mm_mul_pd(uq, uq));
            gamma = _mm_add_pd(gamma, _mm_mul_pd(up, uq));
        }
        const __m128d sum = _mm_add_pd(_mm_add_pd(alpha, beta), gamma);
        if (_mm_movemask_pd(_mm_cmpeq_pd(_mm_sub_pd(sum, sum), zero)) != 3) // inf - inf and NaN are NaN
            return false;
        const __m128d threshold = _mm_mul_pd(tolerance, _mm_sqrt_pd(_mm_mul_pd(alpha, beta)));
        const int lanes = _mm_movemask_pd(
            _mm_and_pd(_mm_cmpneq_pd(gamma, zero), _mm_cmpgt_pd(_mm_andnot_pd(signBit, gamma), threshold)));
        if (lanes != 0) {
            const __m128d zeta = _mm_div_pd(_mm_sub_pd(beta, alpha), _mm_mul_pd(two, gamma));
            const __m128d t = _mm_div_pd(
                _mm_or_pd(one, _mm_and_pd(signBit, zeta)),
                _mm_add_pd(_mm_andnot_pd(signBit, zeta), _mm_sqrt_pd(_mm_add_pd(one, _mm_mul_pd(zeta, zeta)))));
            const __m128d cosine = _mm_div_pd(one, _mm_sqrt_pd(_mm_add_pd(one, _mm_mul_pd(t, t))));
            const __m128d sine = _mm_mul_pd(cosine, t);
            for (int lane = 0; lane < 2; ++lane) {
                if (!(lanes & (1 << lane)))
                    continue;
                const __m128d laneCosine =
                    lane == 0 ? _mm_unpacklo_pd(cosine, cosine) : _mm_unpackhi_pd(cosine, cosine);
                const __m128d laneSine = lane == 0 ? _mm_unpacklo_pd(sine, sine) : _mm_unpackhi_pd(sine, sine);
                RotateElementPairs(c.u[step.p[lane]], c.u[step.q[lane]], paddedM, laneCosine, laneSine);
                RotateElementPairs(c.r[step.p[lane]], c.r[step.q[lane]], paddedN, laneCosine, laneSine);
                ++rotations[step.sweep[lane]];
            }
        }
        if (step.completes >= 0 && rotations[step.completes] == 0)
            return true;
    }
    return false;
}

bool RotateInterleaved(Columns& c, int m, int n)
{
    // The six-by-six system of a six-axis arm is the one solved in a loop.
    if (m == kMaxSize && n == kMaxSize)
        return RotateInterleavedSized<kMaxSize, kMaxSize>(c, m, n);
    return RotateInterleavedSized<0, 0>(c, m, n);
}

#else

bool RotateInterleaved(Columns& c, int m, int n)
{
    return RotateOneByOne(c, m, n);
}

#endif

// Singular values from the rotated columns, sorted in decreasing order, and U and V in that order.
bool Finish(const Columns& c, double** a, int m, int n, double* w, double** v)
{
    double sigma[kMaxSize];
    int order[kMaxSize];
    for (int j = 0; j < n; ++j) {
        double sum = 0.0;
        for (int i = 0; i < m; ++i)
            sum += c.u[j][i] * c.u[j][i];
        sigma[j] = std::sqrt(sum);
        if (!std::isfinite(sigma[j])) // a single column has no pair to test above
            return false;
        order[j] = j;
    }
    std::stable_sort(order, order + n, [&](int x, int y) { return sigma[x] > sigma[y]; });

    // Columns of U; a column whose singular value is zero gets a unit vector orthogonal to those before it, as
    // the general routine gives, so that U keeps orthonormal columns.
    double out[kMaxSize][kMaxSize];
    for (int k = 0; k < n; ++k) {
        const int j = order[k];
        if (sigma[j] > 0.0) {
            for (int i = 0; i < m; ++i)
                out[k][i] = c.u[j][i] / sigma[j];
            continue;
        }
        double best[kMaxSize] = {};
        double bestNorm = -1.0;
        for (int e = 0; e < m; ++e) {
            double candidate[kMaxSize] = {};
            candidate[e] = 1.0;
            for (int l = 0; l < k; ++l) {
                const double dot = out[l][e];
                for (int i = 0; i < m; ++i)
                    candidate[i] -= dot * out[l][i];
            }
            double norm = 0.0;
            for (int i = 0; i < m; ++i)
                norm += candidate[i] * candidate[i];
            if (norm > bestNorm) {
                bestNorm = norm;
                std::copy(candidate, candidate + m, best);
            }
        }
        const double length = std::sqrt(bestNorm);
        for (int i = 0; i < m; ++i)
            out[k][i] = best[i] / length;
    }

    for (int k = 0; k < n; ++k) {
        const int j = order[k];
        w[k] = sigma[j];
        for (int i = 0; i < m; ++i)
            a[i][k] = out[k][i];
        for (int i = 0; i < n; ++i)
            v[i][k] = c.r[j][i];
    }
    return true;
}

} // namespace

bool Decompose(double** a, int m, int n, double* w, double** v, Schedule schedule)
{
    if (n < 1 || n > m || m > kMaxSize)
        return false;
    Columns c{};
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < m; ++i)
            c.u[j][i] = a[i][j];
        c.r[j][j] = 1.0;
    }
    const bool settled = schedule == Schedule::Interleaved ? RotateInterleaved(c, m, n) : RotateOneByOne(c, m, n);
    return settled && Finish(c, a, m, n, w, v);
}

} // namespace SmallSingularValueDecomposition
