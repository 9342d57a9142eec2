// SPDX-License-Identifier: Apache-2.0
// Cholesky factorisation of a symmetric positive definite matrix on every
// core. The program runs the BLAS library on the calling thread (a BLAS
// that starts threads of its own for each call stalls when several callers
// share it), so the parallelism comes from TBB: the matrix is cut into
// square tiles, and each tile's factorisation, triangular solve or update is
// one serial BLAS or LAPACK call, the calls of one step run side by side.
#pragma once

#include <cstddef>
#include <functional>

namespace Zy::Math {

// Factorises the n x n matrix whose lower triangle is in column-major `a`
// (leading dimension lda) as L L^T, L overwriting that triangle. False when
// a pivot is not positive: the matrix is not positive definite in floating
// point (a is then partly overwritten). In tiles on TBB when the BLAS
// library is serial, otherwise in one LAPACK call that uses its threads.
bool cholesky_lower(double* a, size_t n, size_t lda);

// The tiled factorisation itself, in tiles of `tile` columns whatever the
// BLAS library's threads; the same numbers for any number of cores.
bool tiled_cholesky_lower(double* a, size_t n, size_t lda, size_t tile);

// x = A^-1 x for the matrix factorised by cholesky_lower (its factor in
// `l`): forward and back substitution, in tiles with the updates of each
// step in parallel when the BLAS library is serial. The numbers depend
// neither on the number of cores nor on which other vectors are solved.
void cholesky_solve(const double* l, size_t n, size_t lda, double* x);

// The 1-norm of A^-1 estimated from the factor (LAPACK's estimator, Hager's
// and Higham's, on cholesky_solve).
double cholesky_inverse_norm(const double* l, size_t n, size_t lda);

// True when the BLAS library runs every call on the calling thread only.
bool blas_is_serial();

// body(i) for first <= i < last, where each body calls the BLAS library:
// side by side on TBB when the library is serial, in order on the calling
// thread when it has threads of its own, which callers that share them
// would stall on.
void for_each_blas_task(size_t first, size_t last, const std::function<void(size_t)>& body);

}  // namespace Zy::Math
