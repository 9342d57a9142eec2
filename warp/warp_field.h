// SPDX-License-Identifier: Apache-2.0
// The warp built from the two curve sets of a geometry operator: curve pairs
// sampled into point correspondences, the two displacement splines fitted to
// them, the optional mask outline, and the mapping through the warp. All
// positions are in pixels of the full-size input image.
#pragma once

#include <array>
#include <cstddef>

#include "warp/warp_geo.h"

namespace Zarn::Morvane {

struct MappedPoint {
  double x = 0.0;
  double y = 0.0;
};

// The most correspondences a warp is fitted to. Up to 5000 the fit is
// solved directly (a third of n^3 operations and n^2 memory: 0.13 to 0.3 s
// on 15 cores at 3200), above it iteratively (a product with the whole
// kernel per step, about 40 steps: at this limit about 40 s of processor
// time, 4 to 6 s on 15 cores, and 0.26 GB); beyond it a fit would take
// longer than a frame should.
constexpr size_t kMaxCorrespondences = 20000;

// Fits of at least this many correspondences are mapped through the
// splines' fast field (warp/spline_field.h), below it term by term: at 16 a
// row of positions maps in about half the time through the field, at 8 in
// about the same (spline_bench's BM_MapRow).
constexpr size_t kFieldMinCorrespondences = 16;
// The field maps every position within this many pixels of the
// term-by-term sums (by its truncation bound, apart from rounding).
constexpr double kFieldTolerance = 1e-6;

// Samples every curve pair into geo.x_list / geo.y_list and fits
// geo.spline_x and geo.spline_y to them (a failed fit keeps the previous
// coefficients). With `first_is_mask` it also copies destination curve 0 over
// source curve 0 in geo.src_curves, so the mask curve does not move.
//
// A source curve whose destination partner is missing or has fewer points is
// left out whole (no correspondences, no mask copy): pairing it point by
// point would read past the destination set, and a part of a curve would
// pull the warp towards a shape the user did not draw.
//
// The splines are fitted through the lists without the correspondences that
// are not finite (reported once as a warning of the node, naming the curve
// knob) and with those at one position merged (see make_fit_points).
//
// Throws std::length_error, naming the count and the knob curveres, and
// changes nothing when the curves give more than kMaxCorrespondences
// (counted before the mask drops samples).
void build_correspondences(WarpGeo& geo);

// Even-odd test of (x, y) against the mask outline, curve 0 of
// geo.dst_curves taken as a closed polyline; an edge counts when
// y1 < y <= y2 or y2 < y <= y1 and the point lies right of it. False when
// there is no destination curve 0 or it has no points.
bool inside_mask(WarpGeo& geo, float x, float y);

// The warp from an output position to the input position that belongs there
// (or the reverse for the child operator, by geo.reverse at build time).
// Outside an active mask the position is returned unchanged.
MappedPoint map_point(WarpGeo& geo, double x, double y);

// map_point of (ax, ay) and of (bx, by), with the same numbers; where both are
// warped their splines are evaluated in one pass.
std::array<MappedPoint, 2> map_point_pair(WarpGeo& geo, double ax, double ay, double bx, double by);

// map_point of (x[i], y) for i < count, x ascending, into out[i], with the
// same numbers: the positions of a row, evaluated together (through the
// fast field four at a time, term by term in pairs).
void map_row(WarpGeo& geo, const double* x, size_t count, double y, MappedPoint* out);

}  // namespace Zarn::Morvane
