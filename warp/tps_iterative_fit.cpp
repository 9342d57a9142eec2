// SPDX-License-Identifier: Apache-2.0
// Preconditioned conjugate gradients for the thin-plate fit.
//
// With Pi the orthogonal projection onto the null space of P^T (the weights'
// space), the weights solve Pi K w = Pi Y there, an operator that is
// symmetric and positive definite on that space. The preconditioner adds
// the weights of small direct fits (null_space_cholesky.h) to the residual:
// one over each cluster of positions grown by an overlap, and one over a
// coarse subset taken across the clusters. Each small fit's weights meet
// its own moment conditions, so their sum stays in the weights' space, and
// the preconditioner is symmetric and positive definite there as the
// method needs. The affine part follows from the converged weights by least
// squares on the basis.
#include "warp/tps_iterative_fit.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "warp/null_space_cholesky.h"
#include "warp/parallel_loops.h"
#include "warp/tiled_cholesky.h"
#include "warp/tps_kernel.h"

namespace Zy::Math {

namespace {

using Zy::Image::Vector3;

// Positions per cluster before the overlap, and how far a cluster's box
// grows each way (a fraction of its larger side).
constexpr size_t kClusterSize = 256;
constexpr double kOverlap = 0.25;
constexpr size_t kMaxLocal = 2 * kClusterSize;
// The side of the square tiles the kernel products are formed in.
constexpr size_t kProductTile = 256;
// The coarse fit's share of the positions, within bounds.
constexpr size_t kCoarseEvery = 8;
constexpr size_t kMinCoarse = 256;
constexpr size_t kMaxCoarse = 2500;

double dot(const std::vector<double>& a, const std::vector<double>& b) {
  double s = 0.0;
  for (size_t i = 0; i < a.size(); ++i) s += a[i] * b[i];
  return s;
}

// The positions' indices cut into clusters of at most kClusterSize by
// halving along the longer side of their box, in a spatially coherent order.
void cluster(const std::vector<Vector3>& p, uint32_t* begin, uint32_t* end,
             std::vector<std::vector<uint32_t>>& clusters) {
  if (static_cast<size_t>(end - begin) <= kClusterSize) {
    clusters.emplace_back(begin, end);
    return;
  }
  float x0 = HUGE_VALF, x1 = -HUGE_VALF, y0 = HUGE_VALF, y1 = -HUGE_VALF;
  for (const uint32_t* i = begin; i != end; ++i) {
    x0 = std::min(x0, p[*i].x), x1 = std::max(x1, p[*i].x);
    y0 = std::min(y0, p[*i].y), y1 = std::max(y1, p[*i].y);
  }
  const bool along_x = x1 - x0 >= y1 - y0;
  uint32_t* middle = begin + (end - begin) / 2;
  std::nth_element(begin, middle, end, [&](uint32_t a, uint32_t b) {
    return along_x ? (p[a].x < p[b].x || (p[a].x == p[b].x && a < b))
                   : (p[a].y < p[b].y || (p[a].y == p[b].y && a < b));
  });
  cluster(p, begin, middle, clusters);
  cluster(p, middle, end, clusters);
}

// One small direct fit of the preconditioner.
struct LocalFit {
  std::vector<uint32_t> members;
  NullSpaceCholesky factor;
  bool usable = false;

  void make(const std::vector<Vector3>& p) {
    std::vector<Vector3> local;
    local.reserve(members.size());
    for (const uint32_t i : members) local.push_back(p[i]);
    usable = factor.factorise(local, affine_basis(local));
  }
};

class Preconditioner {
 public:
  explicit Preconditioner(const std::vector<Vector3>& p) {
    std::vector<uint32_t> order(p.size());
    std::iota(order.begin(), order.end(), 0u);
    std::vector<std::vector<uint32_t>> clusters;
    cluster(p, order.data(), order.data() + order.size(), clusters);
    fits_.resize(clusters.size() + 1);
    // Each cluster grown by the overlap; the coarse subset takes evenly
    // spaced members of the clusters in their spatial order.
    const size_t coarse_every =
        std::max<size_t>(1, p.size() / std::clamp(p.size() / kCoarseEvery, kMinCoarse, kMaxCoarse));
    size_t k = 0;
    for (size_t c = 0; c < clusters.size(); ++c) {
      float x0 = HUGE_VALF, x1 = -HUGE_VALF, y0 = HUGE_VALF, y1 = -HUGE_VALF;
      for (const uint32_t i : clusters[c]) {
        x0 = std::min(x0, p[i].x), x1 = std::max(x1, p[i].x);
        y0 = std::min(y0, p[i].y), y1 = std::max(y1, p[i].y);
        if (k++ % coarse_every == 0) fits_.back().members.push_back(i);
      }
      // The cluster, then the others in its grown box nearest to it first,
      // up to kMaxLocal: a cluster stretched by a position far outside the
      // others must not take them all in.
      const float grow = kOverlap * std::max(x1 - x0, y1 - y0);
      std::vector<std::pair<float, uint32_t>> others;
      for (uint32_t i = 0; i < p.size(); ++i) {
        const float dx = std::max({x0 - p[i].x, p[i].x - x1, 0.0f});
        const float dy = std::max({y0 - p[i].y, p[i].y - y1, 0.0f});
        if (dx <= grow && dy <= grow && (dx > 0.0f || dy > 0.0f))
          others.emplace_back(std::max(dx, dy), i);
      }
      const size_t room = kMaxLocal - std::min(kMaxLocal, clusters[c].size());
      if (others.size() > room) {
        std::nth_element(others.begin(), others.begin() + static_cast<std::ptrdiff_t>(room),
                         others.end());
        others.resize(room);
      }
      std::vector<uint32_t>& members = fits_[c].members;
      members = clusters[c];
      for (const auto& other : others) members.push_back(other.second);
      std::sort(members.begin(), members.end());
    }
    for_each_blas_task(0, fits_.size(), [&](size_t f) { fits_[f].make(p); });
  }

  // z = the sum of the small fits' weights for the residual r.
  void apply(const std::vector<double>& r, std::vector<double>& z) const {
    std::vector<std::vector<double>> weights(fits_.size());
    for_each_blas_task(0, fits_.size(), [&](size_t f) {
      const LocalFit& fit = fits_[f];
      if (!fit.usable) return;
      std::vector<double> local(fit.members.size());
      for (size_t i = 0; i < local.size(); ++i) local[i] = r[fit.members[i]];
      weights[f].resize(local.size());
      fit.factor.solve(local.data(), weights[f].data(), nullptr);
    });
    std::fill(z.begin(), z.end(), 0.0);
    for (size_t f = 0; f < fits_.size(); ++f)
      for (size_t i = 0; i < weights[f].size(); ++i) z[fits_[f].members[i]] += weights[f][i];
  }

 private:
  std::vector<LocalFit> fits_;  // the clusters, then the coarse subset
};

// out[c] = K v[c] for each column, summed term by term on every core. K is
// symmetric, so each kernel value serves two products: the matrix is cut
// into square tiles, each tile on or below the diagonal is formed once and
// multiplies v on both sides, and every tile's products are kept apart and
// summed in tile order, so that the numbers do not depend on the number of
// cores or on the other columns.
void kernel_times(const std::vector<Vector3>& p, const std::vector<const std::vector<double>*>& v,
                  const std::vector<std::vector<double>*>& out) {
  const size_t n = p.size(), tiles = (n + kProductTile - 1) / kProductTile;
  const size_t columns = v.size();
  const auto first = [&](size_t t) { return t * kProductTile; };
  const auto size = [&](size_t t) { return std::min(kProductTile, n - t * kProductTile); };
  // part[(i * tiles + j) * columns + c]: tile (i, j)'s product with column c
  // of v's tile j, for every pair, from the tile at (max, min).
  std::vector<std::vector<double>> part(tiles * tiles * columns);
  parallel_for_each(0, tiles * (tiles + 1) / 2, [&](size_t index) {
    // index -> (i, j), j <= i, row by row of the lower triangle.
    size_t i = static_cast<size_t>((std::sqrt(8.0 * static_cast<double>(index) + 1.0) - 1.0) / 2.0);
    while (i * (i + 1) / 2 > index) --i;
    while ((i + 1) * (i + 2) / 2 <= index) ++i;
    const size_t j = index - i * (i + 1) / 2;
    std::vector<const double*> va(columns), vb(columns);
    std::vector<double*> below(columns), above(columns);
    for (size_t c = 0; c < columns; ++c) {
      va[c] = v[c]->data() + first(i);
      vb[c] = v[c]->data() + first(j);
      part[(i * tiles + j) * columns + c].resize(size(i));
      below[c] = part[(i * tiles + j) * columns + c].data();
      if (i != j) {
        part[(j * tiles + i) * columns + c].resize(size(j));
        above[c] = part[(j * tiles + i) * columns + c].data();
      }
    }
    Kernel::tile_product({p.data() + first(i), size(i), p.data() + first(j), size(j), columns,
                          va.data(), vb.data(), below.data(), i != j ? above.data() : nullptr});
  });
  parallel_for_each(0, tiles * columns, [&](size_t index) {
    const size_t i = index / columns, c = index % columns;
    double* y = out[c]->data() + first(i);
    std::fill(y, y + size(i), 0.0);
    for (size_t j = 0; j < tiles; ++j) {
      const std::vector<double>& part_ij = part[(i * tiles + j) * columns + c];
      for (size_t r = 0; r < size(i); ++r) y[r] += part_ij[r];
    }
  });
}

// x = Pi x: the component outside the affine basis's span.
void project(const AffineQr& qr, std::vector<double>& x) {
  qr.apply(x.data(), true);
  std::fill(x.begin(), x.begin() + qr.r, 0.0);
  qr.apply(x.data(), false);
}

struct Column {
  std::vector<double> w, r, z, p, q;
  double rz = 0.0, start = 0.0;
  bool done = false;
};

}  // namespace

bool fit_iterative(const FitProblem& problem, FitResult& result) {
  const std::vector<Vector3>& p = *problem.positions;
  const size_t n = p.size(), columns = problem.values.size();
  const unsigned r = problem.basis.rank();
  AffineQr qr;
  if (n <= r || !affine_qr(p, problem.basis, qr)) return false;
  const Preconditioner preconditioner(p);

  std::vector<Column> col(columns);
  for (size_t c = 0; c < columns; ++c) {
    Column& s = col[c];
    s.w.assign(n, 0.0);
    s.r = problem.values[c];
    project(qr, s.r);
    s.start = std::sqrt(dot(s.r, s.r));
    s.done = !(s.start > 0.0);
    s.z.resize(n);
    s.q.resize(n);
    preconditioner.apply(s.r, s.z);
    s.p = s.z;
    s.rz = dot(s.r, s.z);
  }
  // Each column steps alone until it has converged, so that its numbers do
  // not depend on the others.
  for (unsigned step = 0;; ++step) {
    std::vector<const std::vector<double>*> in;
    std::vector<std::vector<double>*> out;
    std::vector<Column*> active;
    for (Column& s : col) {
      if (s.done) continue;
      in.push_back(&s.p);
      out.push_back(&s.q);
      active.push_back(&s);
    }
    if (active.empty()) break;
    if (step == kMaxIterations) return false;
    kernel_times(p, in, out);
    for (Column* s : active) {
      project(qr, s->q);
      const double pq = dot(s->p, s->q);
      if (!(pq > 0.0)) return false;  // not positive definite in floating point
      const double alpha = s->rz / pq;
      for (size_t i = 0; i < n; ++i) {
        s->w[i] += alpha * s->p[i];
        s->r[i] -= alpha * s->q[i];
      }
      if (std::sqrt(dot(s->r, s->r)) <= kIterativeResidual * s->start) {
        s->done = true;
        continue;
      }
      preconditioner.apply(s->r, s->z);
      const double rz = dot(s->r, s->z);
      const double beta = rz / s->rz;
      s->rz = rz;
      for (size_t i = 0; i < n; ++i) s->p[i] = s->z[i] + beta * s->p[i];
    }
  }

  // The weights back in their space exactly, the residual formed anew, and
  // the basis coefficients from it: R c = (Q^T (Y - K w))_1.
  std::vector<const std::vector<double>*> in;
  std::vector<std::vector<double>*> out;
  for (Column& s : col) {
    project(qr, s.w);
    in.push_back(&s.w);
    out.push_back(&s.q);
  }
  kernel_times(p, in, out);
  vnl_matrix<double> coefficients(r, static_cast<unsigned>(columns));
  result.weights.assign(columns, std::vector<double>());
  for (size_t c = 0; c < columns; ++c) {
    Column& s = col[c];
    for (size_t i = 0; i < n; ++i) s.q[i] = problem.values[c][i] - s.q[i];
    s.r = s.q;
    project(qr, s.r);
    double residual = 0.0, scale = 0.0;
    for (size_t i = 0; i < n; ++i) {
      residual = std::max(residual, std::abs(s.r[i]));
      scale = std::max(scale, std::abs(problem.values[c][i]));
    }
    if (!(residual <= kFinalResidual * scale)) return false;
    qr.apply(s.q.data(), true);
    for (unsigned b = r; b-- > 0;) {
      double v = s.q[b];
      for (unsigned j = b + 1; j < r; ++j)
        v -= qr.R(b, j) * coefficients(j, static_cast<unsigned>(c));
      coefficients(b, static_cast<unsigned>(c)) = v / qr.R(b, b);
    }
    result.weights[c] = std::move(s.w);
  }
  result.affine = problem.basis.to_affine * coefficients;
  return true;
}

}  // namespace Zy::Math
