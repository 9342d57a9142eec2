// SPDX-License-Identifier: Apache-2.0
// Test footage with a known motion: a photograph moved along a smooth path of
// translation, rotation, zoom and a mild non-rigid bend, frame by frame, and
// where any point of its first frame lies in every other. An occluder can
// cover part of the picture for some frames.
#pragma once

#include <opencv2/core.hpp>

#include <string>
#include <vector>

#include "Zy/Image/Box.h"
#include "Zy/Image/ImagePlane.h"
#include "track/point2.h"

namespace morvane_test {

using Zarn::Morvane::Point2;

// The path, in pixels of a 1920 x 1080 frame; other sizes scale it by their
// width. Over the frames it eases in and out: the picture moves by
// (shift_x, 0), with a sideways arc of shift_y at its middle, turns by
// `rotation` degrees and grows by `zoom` (a share), about the frame's
// centre; the bend is a wave of `bend` pixels across the picture, rising
// and falling back over the shot.
struct PlatePath {
  int width = 1920;
  int height = 1080;
  int frames = 48;  // frames 1 to `frames`
  double shift_x = 120;
  double shift_y = 50;
  double rotation = 6;
  double zoom = -0.08;
  double bend = 3;
};

// A flat grey box in front of the picture at frames first to last.
struct Occluder {
  int first = 0;
  int last = 0;
  Zy::Image::Box box;  // in the frame's pixels, rows upwards
  float grey = 0.5f;
};

class MovingPlate {
 public:
  // `photo` is scaled so that its height fills the frame's; beyond its sides
  // the picture is mirrored.
  MovingPlate(const std::string& photo, const PlatePath& path);

  const PlatePath& path() const { return path_; }

  // Frame f: red, green and blue over the frame, rows upwards.
  Zy::Image::ImagePlane frame(int f) const;
  // Writes frames 1 to frames() as files of the type their extension names
  // (8-bit PNG, half-float OpenEXR, ...): `pattern` holds #### for the frame
  // number.
  void write_frames(const std::string& pattern) const;

  // Where a point of the photograph, in its own pixels counted from the
  // top-left corner as an image viewer shows them, lies in frame 1.
  Point2 in_first_frame(Point2 photo) const;
  // Where the picture's point at `p` in frame 1 lies in frame f (curve
  // coordinates, in pixels from the bottom-left corner).
  Point2 truth(int f, Point2 p) const;
  // Where the picture's point at `q` in frame f lies in frame 1: the
  // inverse of truth().
  Point2 origin(int f, Point2 q) const;
  // A tangent `offset` from p in frame 1, as the motion's local linear part
  // carries it into frame f.
  Point2 truth_tangent(int f, Point2 p, Point2 offset) const;

  std::vector<Occluder> occluders;

 private:
  // Where the path is at a frame.
  struct Pose {
    Point2 shift;
    double cos = 1, sin = 0;  // of the turn
    double grow = 1;
    double wave = 0;  // the bend's height
  };
  Pose pose(int f) const;
  double bend_x(const Pose& pose, double y) const;
  double bend_y(const Pose& pose, double x) const;
  // The photograph's point (in its own pixels, rows upwards) under the
  // frame's point q at frame f: the inverse of the motion, in closed form.
  Point2 photo_at(const Pose& pose, Point2 q, Point2 bend) const;
  Point2 photo_at(int f, Point2 q) const;

  PlatePath path_;
  double unit_;    // the frame's width over 1920: the path's scale
  Point2 centre_;  // the frame's centre
  Point2 photo_centre_;
  double photo_scale_;  // the frame's pixels per pixel of the photograph
  int photo_height_;    // the photograph's own height
  cv::Mat photo_;       // float RGB, rows upwards, at the frame's scale
};

}  // namespace morvane_test
