// SPDX-License-Identifier: Apache-2.0
// Geometry operators: per-group hashes decide which parts of the geometry a
// validation rebuilds.
#pragma once

#include <memory>

#include "Hash.h"
#include "Op.h"

namespace Zy::Image {

class GeometryList;
class Scene;

enum GroupType {
  Group_Primitives = 0,  // a change re-creates the primitives
  Group_Vertices = 1,
  Group_Points = 2,  // a change recomputes the points
  Group_Attributes = 3,
  Group_Last = 4,
};

// Rebuild flags: bit n asks for group n to be rebuilt.
enum RebuildMask : int {
  Mask_Primitives = 1 << Group_Primitives,
  Mask_Vertices = 1 << Group_Vertices,
  Mask_Points = 1 << Group_Points,
  Mask_Attributes = 1 << Group_Attributes,
  Mask_All = Mask_Primitives | Mask_Vertices | Mask_Points | Mask_Attributes,
};

class GeoOp : public Op {
 public:
  explicit GeoOp(Node* node);
  ~GeoOp() override;

  // The geometry as last built.
  GeometryList& geometry() { return *geometry_; }
  const GeometryList& geometry() const { return *geometry_; }

  // The flags of the build in progress; build_geometry may add bits.
  int rebuild_flags() const { return rebuild_flags_; }
  void set_rebuild(int mask) { rebuild_flags_ |= mask; }

  // Whether a viewer shows this geometry. Until one asks for it, a build may
  // leave out what only a viewer looks at (a preview mesh), so that a render
  // no viewer shows does not pay for it; a change re-creates the primitives.
  bool preview_shown() const { return preview_shown_; }
  void show_preview(bool shown) { preview_shown_ = shown; }

  // Appends what each group depends on to geo_hash[group].
  virtual void hash_geometry() {}
  // Rebuilds the groups named by rebuild_flags() into `out`.
  virtual void build_geometry(Scene* scene, GeometryList& out);

  Hash geo_hash[Group_Last];

 protected:
  // Hashes (the primitives group starting from preview_shown(), the points
  // group from the output context's proxy),
  // compares with the hashes of the last build that finished and builds what
  // changed, and again what a build that threw left half made; the first
  // build rebuilds everything.
  void _validate(bool for_real) override;

 private:
  std::unique_ptr<GeometryList> geometry_;
  Hash built_hash_[Group_Last];
  bool built_ = false;
  int rebuild_flags_ = 0;
  int unfinished_ = 0;  // groups of a build that threw
  bool preview_shown_ = false;
};

// A geometry operator with no inputs that makes geometry of its own.
class NullGeo : public GeoOp {
 public:
  explicit NullGeo(Node* node) : GeoOp(node) {}
};

}  // namespace Zy::Image
