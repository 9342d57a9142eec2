// SPDX-License-Identifier: Apache-2.0
// The tiled Cholesky factorisation, right-looking: factorise the diagonal
// tile of a column of tiles, solve the tiles below it, update the trailing
// tiles, each group in parallel.
#include "warp/tiled_cholesky.h"

#include <cblas.h>
#include "warp/parallel_loops.h"

#include <algorithm>
#include <vector>

extern "C" {
void dpotrf_(const char* uplo, const int* n, double* a, const int* lda, int* info, size_t uplo_len);
void dpotrs_(const char* uplo, const int* n, const int* nrhs, const double* a, const int* lda,
             double* b, const int* ldb, int* info, size_t uplo_len);
void dlacn2_(const int* n, double* v, double* x, int* isgn, double* est, int* kase, int* isave);
}

namespace Zy::Math {

namespace {

// Columns per tile: large enough for the BLAS kernels to run near their peak
// on one core, small enough to give every core work until late in the
// factorisation.
constexpr size_t kTile = 192;

bool factorise_tile(double* a, size_t n, size_t lda) {
  const int ni = static_cast<int>(n), ldi = static_cast<int>(lda);
  int info = 0;
  dpotrf_("L", &ni, a, &ldi, &info, 1);
  return info == 0;
}

}  // namespace

bool blas_is_serial() {
  return openblas_get_num_threads() == 1;
}

void for_each_blas_task(size_t first, size_t last, const std::function<void(size_t)>& body) {
  if (blas_is_serial()) {
    parallel_for_each(first, last, body);
  } else {
    for (size_t i = first; i < last; ++i) body(i);
  }
}

bool tiled_cholesky_lower(double* a, size_t n, size_t lda, size_t tile) {
  const size_t tiles = (n + tile - 1) / tile;
  const auto start = [&](size_t t) { return t * tile; };
  const auto size = [&](size_t t) { return std::min(tile, n - t * tile); };
  const auto at = [&](size_t i, size_t j) { return a + start(j) * lda + start(i); };
  const int ld = static_cast<int>(lda);
  std::vector<std::pair<size_t, size_t>> updates;
  for (size_t k = 0; k < tiles; ++k) {
    const int nk = static_cast<int>(size(k));
    if (!factorise_tile(at(k, k), size(k), lda)) return false;
    parallel_for_each(k + 1, tiles, [&](size_t i) {
      cblas_dtrsm(CblasColMajor, CblasRight, CblasLower, CblasTrans, CblasNonUnit,
                  static_cast<int>(size(i)), nk, 1.0, at(k, k), ld, at(i, k), ld);
    });
    updates.clear();
    for (size_t j = k + 1; j < tiles; ++j)
      for (size_t i = j; i < tiles; ++i) updates.emplace_back(i, j);
    parallel_for_each(0, updates.size(), [&](size_t u) {
      const auto [i, j] = updates[u];
      if (i == j) {
        cblas_dsyrk(CblasColMajor, CblasLower, CblasNoTrans, static_cast<int>(size(i)), nk, -1.0,
                    at(i, k), ld, 1.0, at(i, i), ld);
      } else {
        cblas_dgemm(CblasColMajor, CblasNoTrans, CblasTrans, static_cast<int>(size(i)),
                    static_cast<int>(size(j)), nk, -1.0, at(i, k), ld, at(j, k), ld, 1.0, at(i, j),
                    ld);
      }
    });
  }
  return true;
}

void cholesky_solve(const double* l, size_t n, size_t lda, double* x) {
  const int ni = static_cast<int>(n), ld = static_cast<int>(lda);
  if (!blas_is_serial() || n <= kTile) {
    // One call, which a BLAS library with threads of its own spreads itself.
    const int one = 1;
    int info = 0;
    dpotrs_("L", &ni, &one, l, &ld, x, &ni, &info, 1);
    return;
  }
  const size_t tile = kTile, tiles = (n + tile - 1) / tile;
  const auto size = [&](size_t t) { return static_cast<int>(std::min(tile, n - t * tile)); };
  const auto at = [&](size_t i, size_t j) { return l + j * tile * lda + i * tile; };
  // L y = x: each solved tile of y updates the tiles below it.
  for (size_t k = 0; k < tiles; ++k) {
    double* xk = x + k * tile;
    cblas_dtrsv(CblasColMajor, CblasLower, CblasNoTrans, CblasNonUnit, size(k), at(k, k), ld, xk,
                1);
    parallel_for_each(k + 1, tiles, [&](size_t i) {
      cblas_dgemv(CblasColMajor, CblasNoTrans, size(i), size(k), -1.0, at(i, k), ld, xk, 1, 1.0,
                  x + i * tile, 1);
    });
  }
  // L^T x = y: each solved tile of x updates the tiles above it.
  for (size_t k = tiles; k-- > 0;) {
    double* xk = x + k * tile;
    cblas_dtrsv(CblasColMajor, CblasLower, CblasTrans, CblasNonUnit, size(k), at(k, k), ld, xk, 1);
    parallel_for_each(0, k, [&](size_t i) {
      cblas_dgemv(CblasColMajor, CblasTrans, size(k), size(i), -1.0, at(k, i), ld, xk, 1, 1.0,
                  x + i * tile, 1);
    });
  }
}

double cholesky_inverse_norm(const double* l, size_t n, size_t lda) {
  const int ni = static_cast<int>(n);
  std::vector<double> v(n), x(n);
  std::vector<int> isgn(n);
  double estimate = 0.0;
  int kase = 0, isave[3] = {0, 0, 0};
  for (;;) {
    dlacn2_(&ni, v.data(), x.data(), isgn.data(), &estimate, &kase, isave);
    if (kase == 0) return estimate;
    cholesky_solve(l, n, lda, x.data());  // A is symmetric: A^-1 and A^-T alike
  }
}

bool cholesky_lower(double* a, size_t n, size_t lda) {
  if (!blas_is_serial() || n <= kTile) return factorise_tile(a, n, lda);
  return tiled_cholesky_lower(a, n, lda, kTile);
}

}  // namespace Zy::Math
